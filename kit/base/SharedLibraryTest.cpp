#include "kit/base/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace kit {
namespace {

using Strlen = size_t(const char*);

// A library that is there hands out working functions; a missing library or
// symbol leaves it closed, with the name that failed, and never half usable.
TEST(SharedLibraryTest, OpensOnlyWhenTheLibraryAndEverySymbolAreThere) {
  struct Case {
    const char* library;
    const char* symbol;
    bool open;
    const char* errorNames;
  };
  const Case kCases[] = {
      {"libc.so.6", "strlen", true, ""},
      {"libc.so.6", "no_such_function_here", false, "libc.so.6 has no no_such_function_here"},
      {"libno-such-library.so.0", "strlen", false, "libno-such-library.so.0 cannot be loaded"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.library) + " " + c.symbol);
    SharedLibrary library(c.library);
    Strlen* asked = nullptr;
    library.find(c.symbol, asked);
    EXPECT_EQ(library.isOpen(), c.open);
    EXPECT_NE(library.error().find(c.errorNames), std::string::npos) << library.error();
    if (c.open) {
      ASSERT_NE(asked, nullptr);
      EXPECT_EQ(asked("four"), 4u);
    }
  }
}

}  // namespace
}  // namespace kit
