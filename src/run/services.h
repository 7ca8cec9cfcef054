#pragma once

#include "files/directory.h"
#include "files/file_channel.h"
#include "files/game_directory.h"
#include "files/record_file.h"
#include "files/text_file.h"
#include "run/operator_lines.h"
#include "text/clock_text.h"
#include "text/console.h"

namespace nightjob {

// The services a run's stages call: the game directory, with its view,
// its one file channel and the text and record services on it, the
// console, the clock and the lines for the operator.
struct Services {
  Services(GameDirectory& game, Console& console)
      : game(game),
        console(console),
        clock(game.platform()),
        operatorLines(game.platform()),
        directory(game.view()),
        channel(game.channel()),
        textFile(game.textFile()),
        recordFile(game.recordFile()) {}

  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  GameDirectory& game;
  Console& console;
  Clock clock;
  OperatorLines operatorLines;
  Directory& directory;
  FileChannel& channel;
  TextFile& textFile;
  RecordFile& recordFile;
};

}  // namespace nightjob
