// The command line's array names from file names: ASCII bytes a C identifier
// cannot hold become '_', every byte from 0x80 up two lower-case hex digits.
// The hex of each name is its UTF-8 as `printf NAME | xxd -p` prints it.
#include "cheader/identifiers.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundNames, EveryByteFrom0x80UpIsSpelledInHex) {
  struct Case {
    const char* stem;
    const char* array;
  };
  const Case cases[] = {
      {"door", "wav_door"},          {"door-bell.v2", "wav_door_bell_v2"},
      {"一", "wav_e4b880"},  // e4 b8 80: the last byte is 0x80 itself
      {"门铃", "wav_e997a8e99383"},  {"ÿ", "wav_c3bf"},
      {"\x7f\x80\xff", "wav__80ff"},  // DEL is ASCII; 0x80 and 0xff are not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.array);
    EXPECT_EQ(sound_array_name(c.stem), c.array);
  }
}

// The Windows rule for the command line's UTF-8 paths, whatever code page
// the system has: '/' and '\' separate, a drive prefix is no part of the
// name, and bytes of other scripts never split a name (in code page 936,
// 录's last UTF-8 byte, 95, would be a lead byte taking the '/' after it).
TEST(SoundNames, WindowsPathsSplitAtEitherSlashAndADrive) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"门铃.wav", "门铃.wav"},
      {"录/门铃.wav", "门铃.wav"},
      {"目录\\Ŝablono.wav", "Ŝablono.wav"},
      {"C:bell🔔.wav", "bell🔔.wav"},
      {"C:\\bell.wav", "bell.wav"},
      {"C:/bell.wav", "bell.wav"},
      {"C:\\输出🔔\\a/bell🔔.wav", "bell🔔.wav"},
      {"\\\\server\\share\\x.wav", "x.wav"},
      {"folder/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(last_windows_component(c.path), c.name);
  }
}

}  // namespace
