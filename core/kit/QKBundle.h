#pragma once

#include <string>
#include <string_view>

#include "kit/base/Value.h"

// Folders of the installation's home folder, which plays the app sandbox.
// Each is the home path joined with a component: exactly one separator
// between the parts, none at the end. Any thread with a current AppContext.
//
//   std::string db = QKBundle::qk_mainBundlePathForDocuments() + "/" + "tollan.db";
struct QKBundle {
  static std::string qk_mainBundlePathForDocuments();
  static std::string qk_mainBundlePathForCaches();
  static std::string qk_mainBundlePathForPreferences();
  static std::string qk_mainBundlePathForTemp();
  // Any path below the home folder.
  static std::string qk_pathForMainBoundlePath(std::string_view component);

  // "<CFBundleShortVersionString>.<CFBundleVersion>" of a bundle's information dictionary.
  static std::string qk_versionString(const kit::Value& infoDictionary);
};
