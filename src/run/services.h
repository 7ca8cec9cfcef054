#pragma once

#include "files/directory.h"
#include "files/file_channel.h"
#include "files/game_directory.h"
#include "files/record_file.h"
#include "files/text_file.h"
#include "text/clock_text.h"
#include "text/console.h"
#include "text/operator_lines.h"

namespace nightjob {

// The services over the game directory's files, which need no console: all
// that --list uses. The directory view, the one file channel and the text
// and record services on it are the game directory's.
struct FileServices {
  explicit FileServices(GameDirectory& game)
      : game(game),
        clock(game.platform()),
        directory(game.view()),
        channel(game.channel()),
        textFile(game.textFile()),
        recordFile(game.recordFile()) {}

  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  GameDirectory& game;
  Clock clock;
  Directory& directory;
  FileChannel& channel;
  TextFile& textFile;
  RecordFile& recordFile;
};

// The services a run's stages call: those over the files, the console and
// the lines for the operator.
struct Services : FileServices {
  Services(GameDirectory& game, Console& console)
      : FileServices(game), console(console), operatorLines(game.platform()) {}

  Console& console;
  OperatorLines operatorLines;
};

}  // namespace nightjob
