#include <gtest/gtest.h>

#include "core/net/PXRequestPath.h"

namespace {

TEST(PXRequestPathTest, PutsTheIdIntoThePathAsOneSegment) {
  struct Case {
    const char* id;
    const char* path;
  };
  const Case kCases[] = {
      {"123", "user/123/tracks"},     {"1/../x", "user/1%2F..%2Fx/tracks"},
      {"../x", "user/..%2Fx/tracks"}, {"1?a=b#c", "user/1%3Fa%3Db%23c/tracks"},
      {"..", "user/%2E%2E/tracks"},   {".", "user/%2E/tracks"},
      {"...", "user/.../tracks"},     {"", "user//tracks"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(PXRequestPath::fill("user/%@/tracks", c.id), c.path);
  }
}

}  // namespace
