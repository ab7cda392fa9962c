// The spool on a full temporary disk (a limit on the size of every file, as
// the other full-disk tests use): a write that does not reach the file is
// an error, whether it fails at once or only when the buffer is flushed.
#include "audio/spool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/sound_error.h"
#include "tests/support/test_support.h"

namespace {

// Runs in a child whose files may grow to 4096 bytes: 0 when the spool
// threw SoundError, 1 when it took every write and rewound, 2 for anything
// else.
int spool_past_the_limit(std::size_t writes, std::size_t bytesEach) {
  try {
    ByteSpool spool;
    const std::vector<std::uint8_t> block(bytesEach, 0x5a);
    for (std::size_t k = 0; k < writes; ++k) spool.write(block.data(), block.size());
    spool.rewind();
    return 1;
  } catch (const SoundError&) {
    return 0;
  } catch (...) {
    return 2;
  }
}

TEST(AudioSpool, AWriteThatDoesNotReachTheDiskIsAnError) {
  struct Case {
    const char* what;
    std::size_t writes;
    std::size_t bytesEach;
  };
  const Case cases[] = {
      {"one write larger than the buffer", 1, 200 * 1024},
      {"small writes, failing when the buffer is flushed", 10, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(testing_support::with_file_size_limit(
                  4096, [&] { return spool_past_the_limit(c.writes, c.bytesEach); }),
              0);
  }
  // Within the limit, the same writes are taken.
  EXPECT_EQ(
      testing_support::with_file_size_limit(4096, [] { return spool_past_the_limit(4, 1000); }), 1);
}

}  // namespace
