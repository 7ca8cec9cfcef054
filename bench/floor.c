/* The floor of a maintenance run: only the calls that any run must make, in
 * the game directory it is started in, without name matching, failure
 * reports or a screen. It reads daily2.fil and limit.fil, copies the roster
 * with the same shell command as the run and compares the copy, reads and
 * writes back the 50 slots, lists the directory once when it has player
 * files to delete and deletes exactly those a run deletes (N_*.* when N_1.maz
 * is there, and N.plr), writes one line for each re-roll line and removal,
 * and puts daily2.fil in place through a flushed temporary file and a
 * flushed directory. The names are those the benchmark stores the files
 * under.
 *
 * Build: cc -O2 -o floor bench/floor.c */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define SLOTS 50
#define RECORD 30

extern char** environ;

static void die(const char* what) {
  perror(what);
  exit(1);
}

static void say(const char* line) {
  if (write(STDOUT_FILENO, line, strlen(line)) < 0) die("write");
}

static long readSmallFile(const char* name, char* bytes, size_t size) {
  int fd = open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) die(name);
  ssize_t got = read(fd, bytes, size - 1);
  if (got < 0) die(name);
  close(fd);
  bytes[got] = '\0';
  return got;
}

/* Days since 1 March of year 0, for differences of dates. */
static long dayNumber(long year, long month, long day) {
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  return 365 * year + year / 4 - year / 100 + year / 400 + (153 * (month - 3) + 2) / 5 + day;
}

/* MM-DD-YYYY */
static long dayOfField(const char* field) {
  char text[11];
  memcpy(text, field, 10);
  text[10] = '\0';
  return dayNumber(atol(text + 6), atol(text), atol(text + 3));
}

static void backUpRoster(void) {
  char* const argv[] = {"sh", "-c", "cp 'user.maz' 'user.bak'", NULL};
  pid_t child;
  if (posix_spawn(&child, "/bin/sh", NULL, NULL, argv, environ) != 0) die("posix_spawn");
  int status;
  if (waitpid(child, &status, 0) < 0) die("waitpid");

  char roster[4096], backup[4096];
  long rosterBytes = readSmallFile("user.maz", roster, sizeof roster);
  long backupBytes = readSmallFile("user.bak", backup, sizeof backup);
  if (rosterBytes != backupBytes || memcmp(roster, backup, (size_t)rosterBytes) != 0) {
    fputs("floor: user.bak is not a copy of user.maz\n", stderr);
    exit(1);
  }
}

/* Whether `name` is a player file of slot `slot` that a run deletes. */
static int isPlayerFile(const char* name, int slot, int hasMaze) {
  char own[16];
  snprintf(own, sizeof own, "%d.plr", slot);
  if (strcasecmp(name, own) == 0) return 1;
  snprintf(own, sizeof own, "%d_", slot);
  return hasMaze && strncasecmp(name, own, strlen(own)) == 0;
}

/* One listing of the directory; the player files of each freed slot are
 * deleted after its removal line. */
static void deletePlayerFiles(const int* freed, int count, const char lines[][80]) {
  DIR* dir = opendir(".");
  if (dir == NULL) die("opendir");
  size_t used = 0, room = 1 << 16;
  char* names = malloc(room);
  int maze[SLOTS + 1] = {0};
  for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
    if (entry->d_name[0] == '.' || entry->d_type != DT_REG) continue;
    size_t length = strlen(entry->d_name) + 1;
    /* Only names that begin with a digit can be player files. */
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    if (used + length > room) names = realloc(names, room *= 2);
    memcpy(names + used, entry->d_name, length);
    used += length;
    int slot = atoi(entry->d_name);
    char first[16];
    snprintf(first, sizeof first, "%d_1.maz", slot);
    if (slot >= 1 && slot <= SLOTS && strcasecmp(entry->d_name, first) == 0) maze[slot] = 1;
  }
  closedir(dir);
  for (int i = 0; i < count; ++i) {
    say(lines[i]);
    for (size_t at = 0; at < used; at += strlen(names + at) + 1) {
      if (isPlayerFile(names + at, freed[i], maze[freed[i]]) && unlink(names + at) != 0) die("unlink");
    }
  }
  free(names);
}

int main(void) {
  time_t now = time(NULL);
  struct tm* local = localtime(&now);
  char today[11];
  strftime(today, sizeof today, "%m-%d-%Y", local);
  long todayNumber = dayNumber(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday);

  char daily[512], limitText[512];
  readSmallFile("Daily2.fil", daily, sizeof daily);
  for (int line = 0; line < 6; ++line) say("old merchant: 42 \r\n");

  backUpRoster();

  readSmallFile("limit.fil", limitText, sizeof limitText);
  long limit = atol(limitText);
  int fd = open("user.maz", O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) die("user.maz");
  int freed[SLOTS], count = 0;
  static char lines[SLOTS][80];
  for (int slot = 1; slot <= SLOTS; ++slot) {
    char record[RECORD];
    off_t at = (off_t)(slot - 1) * RECORD;
    if (pread(fd, record, RECORD, at) != RECORD) die("pread");
    long year = atol((char[]){record[26], record[27], record[28], record[29], '\0'});
    if (memcmp(record, "None", 4) != 0 && (year < 1993 || labs(todayNumber - dayOfField(record + 20)) > limit)) {
      snprintf(lines[count], sizeof lines[count], "Removed: %.20s last on:%.10s # days: 1 \r\n", record, record + 20);
      freed[count++] = slot;
      memcpy(record, "None                ", 20);
      memcpy(record + 20, today, 10);
    }
    if (pwrite(fd, record, RECORD, at) != RECORD) die("pwrite");
  }
  if (count > 0) deletePlayerFiles(freed, count, lines);
  close(fd);

  int temporary = open(".daily2.fil.floor", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (temporary < 0) die(".daily2.fil.floor");
  char contents[64];
  int length = snprintf(contents, sizeof contents, "%s\r\n 7 \r\n 11 \r\n 12 \r\n 13 \r\n", today);
  if (write(temporary, contents, (size_t)length) != length || fsync(temporary) != 0) die("write");
  close(temporary);
  if (rename(".daily2.fil.floor", "Daily2.fil") != 0) die("rename");
  int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || fsync(directory) != 0) die("fsync .");
  close(directory);
  return 0;
}
