#include "text/item_reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nightjob {
namespace {

// The bytes of a file, without its block reading.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::optional<unsigned char> peek() override {
    if (at_ == bytes_.size()) return std::nullopt;
    return static_cast<unsigned char>(bytes_[at_]);
  }
  void take() override { ++at_; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

constexpr const char* kEnd = "<end>";

// Each case reads items in turn: 'n' a number item (its collected bytes),
// 't' a text item; <end> where only blanks are left.
struct Case {
  std::string file;
  std::string reads;
  std::vector<std::string> items;
};

void expectItems(const Case& c) {
  StringSource source(c.file);
  std::string file =
      c.file.size() <= 80 ? ::testing::PrintToString(c.file) : "of " + std::to_string(c.file.size()) + " bytes";
  for (std::size_t i = 0; i < c.reads.size(); ++i) {
    std::optional<std::string> item = c.reads[i] == 'n' ? collectNumberItem(source) : readTextItemFrom(source);
    EXPECT_EQ(item.value_or(kEnd), c.items[i]) << "file " << file << ", read " << i + 1;
  }
}

TEST(ItemReader, ReadsItemsAsTheGamesFilesHoldThem) {
  using namespace std::string_literals;
  const Case cases[] = {
      {" 7 \r\n", "nn", {"7", kEnd}},
      {"7", "nn", {"7", kEnd}},
      {"\r\n\r\n", "ntn", {"", "", kEnd}},
      {"None\r\n", "n", {"None"}},
      {"12,34\r\n", "nnn", {"12", "34", kEnd}},
      {"12,34\r\n", "ttt", {"12", "34", kEnd}},
      {"12  ,34", "nn", {"12", "34"}},
      {"12 34\r\n", "nnn", {"12", "34", kEnd}},
      // A line feed does not end a number item; a CR right after line feeds is passed over.
      {"12\n34\n", "nn", {"12\n34\n", kEnd}},
      {"12\n\r34\r\n5", "nn", {"12\n34", "5"}},
      // A CR ends the item; only a line feed right after it goes with it.
      {"1\r2\r\n", "nnn", {"1", "2", kEnd}},
      {"1\r\r\n2", "nnn", {"1", "", "2"}},
      {"\"12\"\r\n", "n", {"\"12\""}},
      // Text items: line feeds and a CR right after one are passed over.
      {"ab\ncd\r\nef", "tt", {"abcd", "ef"}},
      {"ab\n\rcd\r\n", "tt", {"abcd", kEnd}},
      {"\t \n x y  \r\n", "tt", {"x y", kEnd}},
      {"a b,c", "tt", {"a b", "c"}},
      // Quoted text items keep commas, CRs and line feeds, and blanks.
      {"\"a,b\r\nc \" , next\r\n", "ttt", {"a,b\r\nc ", "next", kEnd}},
      {"\"ab\"cd\r\n", "tt", {"ab", "cd"}},
      {"\"ab\"  \r\nX", "tt", {"ab", "X"}},
      {"\"abc", "tt", {"abc", kEnd}},
      {"\"\"\r\n", "tt", {"", kEnd}},
      // Zero bytes are passed over without being collected.
      {"1\0"
       "2\r\n"s,
       "n",
       {"12"}},
      {"a\0b\r\n\"c\0d\""s, "tt", {"ab", "cd"}},
      {"   ", "n", {kEnd}},
      {"   ", "t", {kEnd}},
      {"", "t", {kEnd}},
  };
  for (const Case& c : cases) expectItems(c);
}

// An item keeps its first 32,767 bytes and passes over the rest, up to what
// ends it; items of that length and shorter read as they always did.
TEST(ItemReader, KeepsTheFirst32767BytesOfAnItem) {
  const std::string full(32767, 'a');
  const std::string blanks(40, ' ');
  const std::string digits(32767, '1');
  const Case cases[] = {
      {full + "\r\nnext", "tt", {full, "next"}},
      {full + "bcd\r\nnext", "tt", {full, "next"}},
      {"\t " + full + "b,next", "tt", {full, "next"}},
      {"\"" + full + "b,\r\n\" , next", "tt", {full, "next"}},
      // Trailing blanks go from the whole item's text, not from the kept part.
      {std::string(32760, 'a') + blanks + "\r\n", "t", {std::string(32760, 'a')}},
      {std::string(32760, 'a') + blanks + "b\r\n", "t", {std::string(32760, 'a') + std::string(7, ' ')}},
      {digits + "\r\n7", "nn", {digits, "7"}},
      {digits + "23456\n\r99 7", "nn", {digits, "7"}},
  };
  for (const Case& c : cases) expectItems(c);
}

}  // namespace
}  // namespace nightjob
