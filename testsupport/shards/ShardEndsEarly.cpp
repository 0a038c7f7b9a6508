// A test program for scripts/run-test-shard: its middle test ends the whole
// process the way PX_SHARD_END asks ("abort", "exit" with status 0), so that
// the tests after it never run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(ShardEndsEarly, First) { SUCCEED(); }

TEST(ShardEndsEarly, EndsTheProcess) {
  const char* end = std::getenv("PX_SHARD_END");
  const std::string how = end ? end : "";
  if (how == "abort") std::abort();
  if (how == "exit") std::exit(0);
}

TEST(ShardEndsEarly, Third) { SUCCEED(); }

TEST(ShardEndsEarly, DISABLED_NeverDealt) { SUCCEED(); }

TEST(ShardEndsEarly, Last) { SUCCEED(); }
