// The file channel holds one file in one of its modes: it names that file,
// and closing or abandoning it leaves the channel closed, a replacement's
// temporary file removed only when it is abandoned.
#include "files/file_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>

#include "directory_fixture.h"
#include "files/refusal_failures.h"

namespace nightjob {
namespace {

using testing::DirectoryFixture;

class FileChannelTest : public DirectoryFixture {
 protected:
  OpenFile existing(const std::string& name) {
    dir.write(name, "old\r\n");
    return openFile(platform, name, O_RDWR, 0, recordOpenFailure);
  }
  OpenFile temporaryFor(const std::string& name) {
    return createTemporary(platform, name, O_RDWR, 0600, recordCreateFailure, CallSite::current());
  }

  FileChannel channel;
};

TEST_F(FileChannelTest, NamesTheFileItHoldsInEachMode) {
  EXPECT_FALSE(channel.isOpen());
  EXPECT_EQ(channel.storedName(), std::nullopt);
  channel.hold(FileChannel::TextInput{.file = existing("limit.fil")});
  EXPECT_EQ(channel.storedName(), "limit.fil");
  EXPECT_NE(channel.as<FileChannel::TextInput>(), nullptr);
  EXPECT_EQ(channel.as<FileChannel::Records>(), nullptr);
  EXPECT_FALSE(channel.close().failed());
  channel.hold(FileChannel::TextOutput{.file = temporaryFor("daily2.fil")});
  EXPECT_EQ(channel.storedName(), "daily2.fil");  // not its temporary file's
  channel.abandon(platform);
  channel.hold(FileChannel::Records{.file = existing("user.maz"), .recordLength = 30});
  EXPECT_EQ(channel.storedName(), "user.maz");
}

TEST_F(FileChannelTest, AbandoningRemovesOnlyAFileThatWasToMoveIntoPlace) {
  struct Case {
    FileChannel::Held held;
    bool temporaryRemoved;
  };
  Case cases[] = {
      {FileChannel::TextInput{.file = existing("limit.fil")}, false},
      {FileChannel::Records{.file = existing("user.maz")}, false},
      {FileChannel::Records{.file = temporaryFor("user.bak"), .whole = true}, true},
      {FileChannel::TextOutput{.file = temporaryFor("daily2.fil")}, true},
  };
  for (Case& c : cases) {
    std::visit([&](auto& mode) { channel.hold(std::move(mode)); }, c.held);
    std::string name = *channel.storedName();
    bool wasThere = std::filesystem::exists(dir / name);
    int closes = platform.count("close");
    int unlinks = platform.count("unlink");
    channel.abandon(platform);
    EXPECT_FALSE(channel.isOpen()) << name;
    EXPECT_EQ(platform.count("close"), closes + 1) << name;
    EXPECT_EQ(platform.count("unlink") - unlinks, c.temporaryRemoved ? 1 : 0) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / replacementNameFor(name))) << name;
    EXPECT_EQ(std::filesystem::exists(dir / name), wasThere) << name;  // the file itself stays as it was
  }
}

TEST_F(FileChannelTest, ACloseGivesTheSystemsAnswerAndLeavesTheChannelClosed) {
  channel.hold(FileChannel::Records{.file = temporaryFor("user.bak"), .whole = true});
  platform.failCall("close", EIO);
  EXPECT_EQ(channel.close().error, EIO);
  EXPECT_FALSE(channel.isOpen());
  EXPECT_EQ(dir.listing(), ".user.bak.nightjob-new\n");  // left for the caller to move or remove
  EXPECT_FALSE(channel.close().failed());                // nothing is open
}

}  // namespace
}  // namespace nightjob
