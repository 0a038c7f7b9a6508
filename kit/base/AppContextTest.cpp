#include <gtest/gtest.h>

#include <string>

#include "kit/base/AppContext.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {

// Defined in AppContextOtherFileTest.cpp with its own file-local `Holder`.
std::string& otherFileHolderText(AppContext& context);

namespace {

// Same name as the other file's, different type: each file's own.
struct Holder {
  int value = 1;
};

// Two same-named types local to two files are two singletons, and each is
// destroyed as its own type (a shared key deleted one as the other).
TEST(AppContextTest, SameNamedTypesOfTwoFilesAreTwoSingletons) {
  testing::TestEnvironment env;
  Holder& here = env.context().singleton<Holder>();
  here.value = 5;
  std::string& there = otherFileHolderText(env.context());
  EXPECT_EQ(there, "made in the other file");
  EXPECT_EQ(env.context().singleton<Holder>().value, 5);
  EXPECT_NE(static_cast<void*>(&here), static_cast<void*>(&there));
}

}  // namespace
}  // namespace kit
