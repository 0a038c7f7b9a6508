#include "kit/linux/DesktopURLHandler.h"

#include <gio/gio.h>

#include "kit/base/Log.h"
#include "kit/base/WorkerQueue.h"

namespace kit {

bool DesktopURLHandler::canOpenScheme(const std::string& scheme) const {
  GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  if (!handler) return false;
  g_object_unref(handler);
  return true;
}

void DesktopURLHandler::open(const std::string& url) {
  WorkerQueue::post([url] {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      KIT_LOG(kWarning) << "links: the desktop could not open a " << url.substr(0, url.find(':')) << ": link: "
                        << error->message;
      g_error_free(error);
    }
  });
}

}  // namespace kit
