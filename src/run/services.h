#pragma once

#include "files/directory.h"
#include "files/entered_directory.h"
#include "files/file_channel.h"
#include "files/record_file.h"
#include "files/shell_command.h"
#include "files/text_file.h"
#include "platform/dry_run_platform.h"
#include "platform/platform.h"
#include "run/asked_names.h"
#include "run/dry_run_lines.h"
#include "text/console.h"
#include "text/operator_lines.h"

namespace nightjob {

// The services over the run's files, which need no console: all that
// --list uses. The directory keeps of a listing only the entries the run
// may ask for, so a directory of many other files costs it nothing to hold.
struct FileServices {
  explicit FileServices(Platform& platform)
      : platform(platform),
        directory(platform, runMayAskFor),
        textFile(platform, directory, channel),
        recordFile(platform, directory, channel) {}

  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  Platform& platform;
  Directory directory;
  FileChannel channel;
  TextFile textFile;
  RecordFile recordFile;
  // The run's directory as start-up left it, locked; closed at either end
  // once the files are, so a key prompt left waiting keeps no run out.
  EnteredDirectory workingDirectory;
};

// The services a run's stages call, over one platform, one console and the
// one file channel. In a dry run the platform is a DryRunPlatform and
// `dryRun` its record, from which the run names what it held back on the
// lines of `dryRunLines`.
struct Services : FileServices {
  Services(Platform& platform, Console& console, DryRunRecord* dryRun = nullptr)
      : FileServices(platform), console(console), dryRun(dryRun), operatorLines(platform) {}

  Console& console;
  DryRunRecord* dryRun;
  DryRunLines dryRunLines;
  OperatorLines operatorLines;
  // Relayed once start-up has taken the directory owner's identity.
  CommandHolding command;
};

}  // namespace nightjob
