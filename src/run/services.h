#pragma once

#include "files/directory.h"
#include "files/file_channel.h"
#include "files/record_file.h"
#include "platform/platform.h"
#include "text/console.h"
#include "text/text_file.h"

namespace nightjob {

// The services a run's stages call, over one platform, one console and the
// one file channel.
struct Services {
  Services(Platform& platform, Console& console)
      : platform(platform), console(console), directory(platform), textFile(platform, directory, channel),
        recordFile(platform, directory, channel) {}

  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  Platform& platform;
  Console& console;
  Directory directory;
  FileChannel channel;
  TextFile textFile;
  RecordFile recordFile;
};

}  // namespace nightjob
