/*
 * Moves texts and numbers between the run and one file channel, with no buffer of its own. An
 * opening method stores the mode and handle in channel_, which the object only refers to; reading,
 * writing and closing then use that handle, so an open must come first. Numbers travel as text:
 * printForm makes the line to write, and leadingNumberValue and storeSingle turn an item read back
 * into a float.
 */
#include "text/text_file.h"

#include <fcntl.h>

#include "text/leading_number.h"
#include "text/number_form.h"

namespace nightjob {

// Placeholder until the buffered text-file rules are in: unbuffered, with
// items read one byte at a time up to CR.
void TextFile::createForWriting(std::string_view name, const CallSite& site) {
  SysResult opened = platform_.open(std::string(name), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (opened.failed()) raiseFailure(FailureNumber::PathFileAccessError, site);
  channel_.mode = ChannelMode::TextOutput;
  channel_.handle = static_cast<int>(opened.value);
  channel_.storedName = std::string(name);
  (void)directory_;
}

void TextFile::createReplacement(const std::string& storedName, Replacement, const CallSite& site) {
  createForWriting(storedName, site);
}

void TextFile::openForReading(std::string_view name, const CallSite& site) {
  SysResult opened = platform_.open(std::string(name), O_RDONLY, 0);
  if (opened.failed()) raiseFailure(FailureNumber::FileNotFound, site);
  channel_.mode = ChannelMode::TextInput;
  channel_.handle = static_cast<int>(opened.value);
}

void TextFile::writeText(std::string_view text, const CallSite&) {
  platform_.write(channel_.handle, text.data(), text.size());
}

void TextFile::writeTextLine(std::string_view text, const CallSite& site) {
  writeText(text, site);
  writeText("\r\n", site);
}

void TextFile::writeNumberLine(float value, const CallSite& site) { writeTextLine(printForm(value), site); }

// An item ends at LF and each CR is dropped, so "12\r\n" gives "12". `any` tells an empty line,
// which returns an empty text, from a read that gets no byte, which raises. A last line without LF
// is still returned.
Text TextFile::readTextItem(const CallSite& site) {
  Text item;
  char byte;
  bool any = false;
  while (platform_.read(channel_.handle, &byte, 1).value == 1) {
    any = true;
    if (byte == '\r') continue;
    if (byte == '\n') break;
    item += byte;
  }
  if (!any) raiseFailure(FailureNumber::InputPastEndOfFile, site);
  return item;
}

float TextFile::readNumberItem(const CallSite& site) {
  return storeSingle(leadingNumberValue(readTextItem(site), site), site);
}

void TextFile::close(const CallSite&) {
  platform_.close(channel_.handle);
  channel_ = FileChannel{};
}

void closeChannelAtEnd(Platform& platform, FileChannel& channel) {
  if (channel.isOpen()) platform.close(channel.handle);
  channel = FileChannel{};
}

}  // namespace nightjob
