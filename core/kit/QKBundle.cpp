#include "core/kit/QKBundle.h"

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"

std::string QKBundle::qk_mainBundlePathForDocuments() {
  return qk_pathForMainBoundlePath("/Documents/");
}

std::string QKBundle::qk_mainBundlePathForCaches() {
  return qk_pathForMainBoundlePath("/Library/Caches/");
}

std::string QKBundle::qk_mainBundlePathForPreferences() {
  return qk_pathForMainBoundlePath("/Library/Preferences/");
}

std::string QKBundle::qk_mainBundlePathForTemp() { return qk_pathForMainBoundlePath("/tmp/"); }

std::string QKBundle::qk_pathForMainBoundlePath(std::string_view component) {
  return kit::joinPath(kit::AppContext::current().sandbox().homePath(), component);
}

std::string QKBundle::qk_versionString(const kit::Value& infoDictionary) {
  return infoDictionary["CFBundleShortVersionString"].stringValue() + "." +
         infoDictionary["CFBundleVersion"].stringValue();
}
