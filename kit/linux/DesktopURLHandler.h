#pragma once

#include <string>

#include "kit/gui/Application.h"

namespace kit {

// Links, calls and text messages handed to the desktop: the application the
// desktop has chosen for the scheme ("tel:", "sms:", "http:", ...) in its
// mimeapps.list, through GIO. "location-settings:" starts the desktop's
// location settings page (a settings panel's desktop entry) where the desktop
// has one. The hand-over runs on the worker queue, as starting a program may
// take a moment; a failure is logged.
class DesktopURLHandler final : public URLHandler {
 public:
  bool canOpenScheme(const std::string& scheme) const override;
  void open(const std::string& url) override;

  // The desktop entries of location settings pages, the first one found wins.
  static constexpr const char* kLocationSettingsEntries[] = {"gnome-location-panel.desktop",
                                                             "gnome-privacy-panel.desktop"};
};

}  // namespace kit
