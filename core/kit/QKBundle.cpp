#include "core/kit/QKBundle.h"

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"

namespace {
const kit::Sandbox& sandbox() { return kit::AppContext::current().sandbox(); }
}  // namespace

std::string QKBundle::qk_mainBundlePathForDocuments() { return sandbox().documentsPath(); }
std::string QKBundle::qk_mainBundlePathForCaches() { return sandbox().cachesPath(); }
std::string QKBundle::qk_mainBundlePathForPreferences() { return sandbox().preferencesPath(); }
std::string QKBundle::qk_mainBundlePathForTemp() { return sandbox().tmpPath(); }

std::string QKBundle::qk_pathForMainBoundlePath(std::string_view component) {
  return kit::joinPath(sandbox().homePath(), component);
}

std::string QKBundle::qk_versionString(const kit::Value& infoDictionary) {
  return infoDictionary["CFBundleShortVersionString"].stringValue() + "." +
         infoDictionary["CFBundleVersion"].stringValue();
}
