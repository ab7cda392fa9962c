// How much of a run of UTF-8 bytes the Windows console takes in one write:
// whole characters only, a character cut at the end left for the next
// write. The byte sequences are those `printf CHAR | xxd -p` prints.
#include "textout/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConsoleUtf8, TakesWholeCharactersAndLeavesACutOneForLater) {
  struct Case {
    std::string bytes;
    std::size_t whole;
  };
  const Case cases[] = {
      {"", 0},
      {"door.wav", 8},
      {"\xe9\x97\xa8\xe9\x93\x83", 6},  // 门铃
      {"\xe9\x97\xa8\xe9\x93", 3},      // 门 and two bytes of 铃
      {"\xe9\x97\xa8\xe9", 3},          // 门 and the lead byte of 铃
      {"a\xc5\x9c", 3},                 // aŜ
      {"a\xc5", 1},                     // a and half of Ŝ
      {"bell\xf0\x9f\x94\x94", 8},      // bell🔔
      {"bell\xf0\x9f\x94", 4},          // bell and three bytes of 🔔
      {"bell\xf0", 4},                  // bell and the lead byte of 🔔
      {"\x80\x80\x80\x80\x80", 5},      // stray continuation bytes: taken
      {"x\xff", 2},                     // a byte no character starts with
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(whole_utf8_length(c.bytes), c.whole);
  }
}

}  // namespace
