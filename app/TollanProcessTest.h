#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "kit/base/Files.h"
#include "kit/base/Json.h"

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
  // The settings the program stored, or nullopt when there is no readable file.
  std::optional<kit::Value> storedSettings() const {
    const std::optional<std::string> text = kit::readFile(settingsPath());
    return text ? kit::Archive::decode(*text) : std::nullopt;
  }

  std::string root_;
  std::string home_;
};
