/*
 * Checks cutting, joining and comparing byte texts, and moving them into and out of fixed-width
 * fields. A count that runs past the end is shortened to what is there, whereas negative counts,
 * position 0, a join above 32767 bytes and codes outside 0 to 255 raise IllegalFunctionCall.
 */
#include "text/texts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>

namespace nightjob {
namespace {

using namespace std::string_literals;

const std::string kTen = "0123456789";
const std::string kThirtyTwo = "None" + std::string(28, ' ');

// Positions in middlePiece count from 1, so position 4 of kTen is '3' and two characters give
// "34". Position 11, one past the end, gives an empty piece and no failure.
TEST(Slicing, TakesPiecesWithinTheText) {
  struct Case {
    std::string piece;
    std::string expected;
  } cases[] = {
      {firstCharacters(kThirtyTwo, 20), "None" + std::string(16, ' ')},
      {firstCharacters(kTen, 0), ""},
      {firstCharacters(kTen, 3), "012"},
      {firstCharacters(kTen, 10), kTen},
      {firstCharacters(kTen, 11), kTen},
      {lastCharacters("ab", 4), "ab"},
      {lastCharacters(kTen, 0), ""},
      {lastCharacters(kTen, 4), "6789"},
      {lastCharacters(kTen, 9), "123456789"},
      {middlePiece(kTen, 11, 1), ""},
      {middlePiece(kTen, 10, 5), "9"},
      {middlePiece(kTen, 4, 2), "34"},
      {middlePiece(kTen, 1, 0), ""},
      {middlePiece(kTen, 7, 4), "6789"},
      {middlePiece("", 1, 1), ""},
      {middlePiece("a\0b"s, 2, 2), "\0b"s},
  };
  for (const Case& c : cases) EXPECT_EQ(c.piece, c.expected);
}

TEST(Slicing, JoinsUpTo32767Bytes) {
  EXPECT_EQ(join("ab", "\0c"s), "ab\0c"s);
  EXPECT_EQ(join("", ""), "");
  EXPECT_EQ(join(std::string(32766, 'x'), "y").size(), 32767u);
}

TEST(Slicing, CharacterOfACode) {
  EXPECT_EQ(characterOf(0), "\0"s);
  EXPECT_EQ(characterOf(65), "A");
  EXPECT_EQ(characterOf(255), "\xFF");
}

TEST(Slicing, RejectsCountsAndPositionsOutOfRange) {
  // Each call is wrapped so that it runs inside the try below. A count of -1 at position 11 fails
  // even though the piece would be empty.
  std::function<void()> calls[] = {
      [] { firstCharacters(kTen, -1); }, [] { lastCharacters(kTen, -1); },  [] { middlePiece(kTen, 0, 1); },
      [] { middlePiece(kTen, 1, -1); },  [] { middlePiece(kTen, 11, -1); }, [] { join(std::string(32767, 'x'), "y"); },
      [] { characterOf(256); },          [] { characterOf(-1); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    try {
      calls[i]();
      ADD_FAILURE() << "call " << i << " raised nothing";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.number(), FailureNumber::IllegalFunctionCall) << "call " << i;
    }
  }
}

TEST(Fields, CutOrPadOnTheRightAndReadBackAsStored) {
  // One array serves all three writes, so the empty text must overwrite the earlier bytes with
  // blanks.
  std::array<char, 20> field{};
  textIntoField("Alice", field);
  EXPECT_EQ(fieldAsText(field), "Alice" + std::string(15, ' '));
  textIntoField(kThirtyTwo + "tail", field);
  EXPECT_EQ(fieldAsText(field), kThirtyTwo.substr(0, 20));
  textIntoField("", field);
  EXPECT_EQ(fieldAsText(field), std::string(20, ' '));

  // A field never written to reads back as its zero bytes, which are not turned into blanks.
  std::array<char, 10> zeros{};
  EXPECT_EQ(fieldAsText(zeros), std::string(10, '\0'));
}

// A trailing blank makes texts differ, so padded text equals "None" only after it is cut to four
// characters.
TEST(Texts, EqualityIsBytewiseWithCase) {
  EXPECT_NE(Text("None"), firstCharacters("none of them", 4));
  EXPECT_NE(Text("None"), std::string(4, '\0'));
  EXPECT_NE(Text("None"), Text("None "));
  EXPECT_EQ(Text("None"), firstCharacters(kThirtyTwo, 4));
}

}  // namespace
}  // namespace nightjob
