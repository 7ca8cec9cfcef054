/* The floor of a maintenance run: only the calls that any run must make, in
 * the game directory it is started in, without name matching, failure
 * reports or a screen. It reads daily2.fil and limit.fil, copies the roster
 * into a new file with the same shell command as the run, compares the copy
 * and renames it over user.bak, reads the 50 slots, lists the directory once
 * when it has player files to delete and deletes exactly those a run
 * deletes (N_*.* when N_1.maz is there, N_1.maz last of them, and N.plr),
 * writes each slot back, writes one line for each re-roll line and removal,
 * and puts daily2.fil in place through a flushed temporary file and a
 * flushed directory. It flushes what every run that a power cut must not
 * harm flushes: the new backup before its rename and the directory after
 * it; for each freed slot, the directory before N_1.maz goes when other
 * files went before it and after the slot's deletes, then the slot's record
 * (fdatasync). The names are those the benchmark stores the files under.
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

static void flush(int fd, const char* what) {
  if (fsync(fd) != 0) die(what);
}

/* The copy: the roster and a new file given to the shell command as
 * descriptors 3 and 4, the new file compared, flushed, renamed over
 * user.bak and the directory open on `directory` flushed. */
static void backUpRoster(int directory) {
  int rosterFd = open("user.maz", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (rosterFd < 0) die("user.maz");
  int copyFd = open(".user.bak.nightjob-new", O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (copyFd < 0) die(".user.bak.nightjob-new");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, rosterFd, 3);
  posix_spawn_file_actions_adddup2(&actions, copyFd, 4);
  char* const argv[] = {"sh", "-c", "cp /dev/fd/3 /dev/fd/4", NULL};
  pid_t child;
  if (posix_spawn(&child, "/bin/sh", &actions, NULL, argv, environ) != 0) die("posix_spawn");
  posix_spawn_file_actions_destroy(&actions);
  int status;
  if (waitpid(child, &status, 0) < 0) die("waitpid");

  char roster[4096], backup[4096];
  ssize_t rosterBytes = pread(rosterFd, roster, sizeof roster, 0);
  ssize_t backupBytes = pread(copyFd, backup, sizeof backup, 0);
  if (rosterBytes < 0 || backupBytes != rosterBytes || memcmp(roster, backup, (size_t)rosterBytes) != 0) {
    fputs("floor: the new user.bak is not a copy of user.maz\n", stderr);
    exit(1);
  }
  close(rosterFd);
  flush(copyFd, "fsync .user.bak.nightjob-new");
  close(copyFd);
  if (rename(".user.bak.nightjob-new", "user.bak") != 0) die("rename .user.bak.nightjob-new");
  flush(directory, "fsync .");
}

/* Whether `name` is the N_1.maz of slot `slot`. */
static int isFirstMaze(const char* name, int slot) {
  char first[16];
  snprintf(first, sizeof first, "%d_1.maz", slot);
  return strcasecmp(name, first) == 0;
}

/* The names of the directory that begin with a digit, one listing, each
 * ended by a zero byte; `maze` marks the slots whose N_1.maz is there. */
static char* listPlayerFiles(size_t* used, int* maze) {
  DIR* dir = opendir(".");
  if (dir == NULL) die("opendir");
  size_t room = 1 << 16;
  char* names = malloc(room);
  *used = 0;
  for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
    if (entry->d_name[0] == '.' || entry->d_type != DT_REG) continue;
    size_t length = strlen(entry->d_name) + 1;
    /* Only names that begin with a digit can be player files. */
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    if (*used + length > room) names = realloc(names, room *= 2);
    memcpy(names + *used, entry->d_name, length);
    *used += length;
    int slot = atoi(entry->d_name);
    if (slot >= 1 && slot <= SLOTS && isFirstMaze(entry->d_name, slot)) maze[slot] = 1;
  }
  closedir(dir);
  return names;
}

static void deleteFile(const char* name) {
  if (unlink(name) != 0) die("unlink");
}

/* The player files of a freed slot, N_1.maz after the pattern's others, the
 * directory flushed before it when others went and once all are gone. */
static void deleteSlotFiles(const char* names, size_t used, int slot, int hasMaze, int directory) {
  int deleted = 0;
  const char* firstMaze = NULL;
  char own[16];
  snprintf(own, sizeof own, "%d_", slot);
  for (size_t at = 0; hasMaze && at < used; at += strlen(names + at) + 1) {
    if (strncasecmp(names + at, own, strlen(own)) != 0) continue;
    if (isFirstMaze(names + at, slot)) {
      firstMaze = names + at;
    } else {
      deleteFile(names + at);
      ++deleted;
    }
  }
  if (firstMaze != NULL) {
    if (deleted > 0) flush(directory, "fsync .");
    deleteFile(firstMaze);
    ++deleted;
  }
  snprintf(own, sizeof own, "%d.plr", slot);
  for (size_t at = 0; at < used; at += strlen(names + at) + 1) {
    if (strcasecmp(names + at, own) == 0) {
      deleteFile(names + at);
      ++deleted;
    }
  }
  if (deleted > 0) flush(directory, "fsync .");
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

  int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) die(".");
  backUpRoster(directory);

  readSmallFile("limit.fil", limitText, sizeof limitText);
  long limit = atol(limitText);
  int fd = open("user.maz", O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) die("user.maz");
  static char records[SLOTS][RECORD];
  int freed[SLOTS + 1] = {0}, count = 0;
  for (int slot = 1; slot <= SLOTS; ++slot) {
    char* record = records[slot - 1];
    if (pread(fd, record, RECORD, (off_t)(slot - 1) * RECORD) != RECORD) die("pread");
    long year = atol((char[]){record[26], record[27], record[28], record[29], '\0'});
    if (memcmp(record, "None", 4) != 0 && (year < 1993 || labs(todayNumber - dayOfField(record + 20)) > limit)) {
      freed[slot] = 1;
      ++count;
    }
  }
  size_t used = 0;
  int maze[SLOTS + 1] = {0};
  char* names = count > 0 ? listPlayerFiles(&used, maze) : NULL;
  for (int slot = 1; slot <= SLOTS; ++slot) {
    char* record = records[slot - 1];
    off_t at = (off_t)(slot - 1) * RECORD;
    if (freed[slot]) {
      char line[80];
      snprintf(line, sizeof line, "Removed: %.20s last on:%.10s # days: 1 \r\n", record, record + 20);
      say(line);
      deleteSlotFiles(names, used, slot, maze[slot], directory);
      memcpy(record, "None                ", 20);
      memcpy(record + 20, today, 10);
    }
    if (pwrite(fd, record, RECORD, at) != RECORD) die("pwrite");
    if (freed[slot] && fdatasync(fd) != 0) die("fdatasync user.maz");
  }
  free(names);
  close(fd);

  int temporary = open(".daily2.fil.floor", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (temporary < 0) die(".daily2.fil.floor");
  char contents[64];
  int length = snprintf(contents, sizeof contents, "%s\r\n 7 \r\n 11 \r\n 12 \r\n 13 \r\n", today);
  if (write(temporary, contents, (size_t)length) != length || fsync(temporary) != 0) die("write");
  close(temporary);
  if (rename(".daily2.fil.floor", "Daily2.fil") != 0) die("rename");
  flush(directory, "fsync .");
  close(directory);
  return 0;
}
