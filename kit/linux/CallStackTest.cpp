#include "kit/linux/CallStack.h"

#include <gtest/gtest.h>

TEST(CallStackTest, ListsTheFramesOfTheCallingThread) {
  const std::vector<std::string> symbols = kit::callStackSymbols();
  ASSERT_GE(symbols.size(), 2u);
  for (const std::string& frame : symbols) EXPECT_FALSE(frame.empty());
}
