#include "files/record_file.h"

#include <fcntl.h>

#include <cmath>
#include <cstring>

namespace nightjob {

// Placeholder until the record-file rules are in.
void RecordFile::open(std::string_view name, int recordLength, const CallSite& site) {
  SysResult opened = platform_.open(std::string(name), O_RDWR | O_CREAT, 0666);
  if (opened.failed()) raiseFailure(FailureNumber::PathFileAccessError, site);
  channel_.mode = ChannelMode::Record;
  channel_.handle = static_cast<int>(opened.value);
  channel_.recordLength = recordLength;
  channel_.storedName = std::string(name);
  (void)directory_;
}

void RecordFile::read(std::int32_t n, std::span<char> record, const CallSite& site) {
  SysResult got = platform_.pread(channel_.handle, record.data(), record.size(),
                                  static_cast<off_t>(n - 1) * channel_.recordLength);
  if (got.failed()) raiseFailure(FailureNumber::PathFileAccessError, site);
  std::memset(record.data() + got.value, 0, record.size() - static_cast<std::size_t>(got.value));
}

void RecordFile::write(std::int32_t n, std::span<const char> record, const CallSite& site) {
  SysResult put = platform_.pwrite(channel_.handle, record.data(), record.size(),
                                   static_cast<off_t>(n - 1) * channel_.recordLength);
  if (put.failed()) raiseFailure(FailureNumber::PathFileAccessError, site);
}

void RecordFile::close(const CallSite&) {
  platform_.close(channel_.handle);
  channel_ = FileChannel{};
}

std::int32_t recordNumberOf(float slotNumber) { return static_cast<std::int32_t>(std::nearbyint(slotNumber)); }

}  // namespace nightjob
