#pragma once

#include <memory>
#include <string>

#include "core/launch/PXWindow.h"
#include "kit/base/Value.h"

// The application delegate: what the application object calls at launch and
// on every activation. It owns the window. Main thread only.
class AppDelegate {
 public:
  AppDelegate();
  ~AppDelegate();

  // Runs the essential start-up, makes the window and shows the first page.
  bool didFinishLaunchingWithOptions(const kit::Value& launchOptions);
  // Asks the home screens to reload their news, starts the lazy services (once
  // per process) and tells the map views the application is in front.
  void applicationDidBecomeActive();
  void applicationWillResignActive();
  // A URL another application opens into this one, a social platform's
  // callback: marks that a callback came back, then hands it to the platform
  // whose scheme it has exactly. Answers true whatever the scheme.
  bool openURL(const std::string& url, const std::string& sourceApplication = {});

  PXWindow* window() const { return window_.get(); }

 private:
  std::unique_ptr<PXWindow> window_;
};
