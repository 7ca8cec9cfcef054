#pragma once

#include "files/directory.h"
#include "files/file_channel.h"
#include "files/record_file.h"
#include "files/shell_command.h"
#include "files/text_file.h"
#include "platform/dry_run_platform.h"
#include "platform/platform.h"
#include "run/asked_names.h"
#include "run/dry_run_lines.h"
#include "run/operator_lines.h"
#include "run/working_directory.h"
#include "text/console.h"

namespace nightjob {

// The services a run's stages call, over one platform, one console and the
// one file channel. In a dry run the platform is a DryRunPlatform and
// `dryRun` its record, from which the run names what it held back on the
// lines of `dryRunLines`. The directory keeps of a listing only the entries
// the run may ask for, so a directory of many other files costs it nothing
// to hold.
struct Services {
  Services(Platform& platform, Console& console, DryRunRecord* dryRun = nullptr)
      : platform(platform),
        console(console),
        dryRun(dryRun),
        operatorLines(platform),
        directory(platform, runMayAskFor),
        textFile(platform, directory, channel),
        recordFile(platform, directory, channel) {}

  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  Platform& platform;
  Console& console;
  DryRunRecord* dryRun;
  DryRunLines dryRunLines;
  OperatorLines operatorLines;
  Directory directory;
  FileChannel channel;
  TextFile textFile;
  RecordFile recordFile;
  // The run's directory as start-up left it, locked; closed at either end
  // once the files are, so a key prompt left waiting keeps no run out.
  WorkingDirectory workingDirectory;
  // Relayed once start-up has taken the directory owner's identity.
  CommandHolding command;
};

}  // namespace nightjob
