#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "kit/base/Files.h"

// Base of the tests that run the built program: a temporary folder with room
// for a home, removed at the end.
class TollanProcessTest : public ::testing::Test {
 protected:
  TollanProcessTest() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tollan-app-XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    home_ = root_ + "/home";
  }
  ~TollanProcessTest() override { kit::removeTree(root_); }

  std::string settingsPath() const { return home_ + "/Library/Preferences/defaults.json"; }

  std::string root_;
  std::string home_;
};
