#include "core/kit/QKDevice.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/PXBuildConstants.h"
#include "kit/base/AppContext.h"
#include "kit/base/Log.h"
#include "kit/gui/Application.h"
#include "kit/gui/Screen.h"

namespace {

struct NetworkActivity {
  int counter = 0;
};

// Bytes of the home's file system: those free to the app, or all of them.
// 0 (logged with `what`) when the system cannot say.
int64_t homeBytes(bool available, const char* what) {
  const std::string home = kit::AppContext::current().sandbox().homePath();
  struct statvfs stats;
  if (::statvfs(home.c_str(), &stats) != 0) {
    KIT_LOG(kError) << "Can`t get file system " << what << ", reason: " << std::strerror(errno);
    return 0;
  }
  const auto blocks = static_cast<int64_t>(available ? stats.f_bavail : stats.f_blocks);
  return blocks * static_cast<int64_t>(stats.f_frsize);
}

}  // namespace

bool QKDevice::qk_isPad() { return kit::Screen::main().isPad(); }

bool QKDevice::qk_isRetinaDisplay() { return kit::Screen::main().scale() == 2.0; }

int64_t QKDevice::qk_fileSystemFreeSize() { return homeBytes(true, "free size"); }

int64_t QKDevice::qk_fileSystemSize() { return homeBytes(false, "size"); }

bool QKDevice::qk_isBeingDebugged() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  }
  return false;
}

double QKApplication::qk_applicationVersion() {
  return static_cast<double>(std::strtof(kPXShortVersion, nullptr));
}

void QKApplication::qk_increaseNetworkActivityCounter() {
  int& counter = kit::AppContext::current().singleton<NetworkActivity>().counter;
  if (counter++ == 0) kit::Application::shared().setNetworkActivityIndicatorVisible(true);
}

void QKApplication::qk_decreaseNetworkActivityCounter() {
  int& counter = kit::AppContext::current().singleton<NetworkActivity>().counter;
  if (counter > 0) --counter;
  if (counter == 0) kit::Application::shared().setNetworkActivityIndicatorVisible(false);
}

int QKApplication::networkActivityCounterForTesting() {
  return kit::AppContext::current().singleton<NetworkActivity>().counter;
}

std::unique_ptr<kit::BarButtonItem> QKBarButtonItem::qk_flexibleSpace() {
  return std::make_unique<kit::BarButtonItem>(kit::BarButtonItem::SystemItem::kFlexibleSpace);
}

std::unique_ptr<kit::BarButtonItem> QKBarButtonItem::qk_spaceWithWidth(double width) {
  return std::make_unique<kit::BarButtonItem>(kit::BarButtonItem::SystemItem::kFixedSpace, width);
}
