#include "kit/linux/DesktopURLHandler.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "kit/base/Log.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/LocationSettingsURL.h"

namespace kit {

namespace {

// kOpenLocationSettingsURLString's scheme.
constexpr char kLocationSettingsScheme[] = "location-settings";

// The desktop's location settings page as a desktop entry, or null (unref when done).
GAppInfo* locationSettingsApp() {
  for (const char* entry : DesktopURLHandler::kLocationSettingsEntries) {
    if (GDesktopAppInfo* app = g_desktop_app_info_new(entry)) return G_APP_INFO(app);
  }
  return nullptr;
}

void openLocationSettings() {
  GAppInfo* app = locationSettingsApp();
  if (!app) {
    KIT_LOG(kWarning) << "links: the desktop has no location settings page";
    return;
  }
  GError* error = nullptr;
  if (!g_app_info_launch(app, nullptr, nullptr, &error)) {
    KIT_LOG(kWarning) << "links: the desktop's location settings did not start: " << error->message;
    g_error_free(error);
  }
  g_object_unref(app);
}

}  // namespace

bool DesktopURLHandler::canOpenScheme(const std::string& scheme) const {
  if (scheme == kLocationSettingsScheme) {
    GAppInfo* app = locationSettingsApp();
    if (!app) return false;
    g_object_unref(app);
    return true;
  }
  GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  if (!handler) return false;
  g_object_unref(handler);
  return true;
}

void DesktopURLHandler::open(const std::string& url) {
  if (url.rfind(kOpenLocationSettingsURLString, 0) == 0) {
    WorkerQueue::post([] { openLocationSettings(); });
    return;
  }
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
