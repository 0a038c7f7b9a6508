#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/gui/Geometry.h"
#include "kit/gui/Touch.h"

namespace kit {

class TextInput;
class Window;

// Opens URLs outside the application: the desktop's handler for each scheme
// on Linux. Main thread only.
class URLHandler {
 public:
  virtual ~URLHandler() = default;
  // Whether a handler exists for `scheme` (lower case, without the colon).
  virtual bool canOpenScheme(const std::string& scheme) const = 0;
  // Hands `url` over; a failure later on is only logged.
  virtual void open(const std::string& url) = 0;
};

enum class StatusBarStyle { kDefault = 0, kLightContent = 1, kBlackOpaque = 2 };
enum class InterfaceOrientation { kUnknown = 0, kPortrait = 1, kPortraitUpsideDown = 2, kLandscapeLeft = 4,
                                  kLandscapeRight = 3 };

// The application object: its windows (ordered by level), the key window,
// the status bar, and the URLs it was asked to open (recorded, and handed to
// the URL handler when one is installed and takes the scheme). Touches enter the view tree here. One per AppContext;
// main thread only.
class Application {
 public:
  static Application& shared();

  // Visible windows, back to front: by level, then by when they were shown.
  std::vector<Window*> windows() const;
  // Every window in creation order, hidden ones included.
  const std::vector<Window*>& allWindows() const { return windows_; }
  Window* keyWindow() const { return keyWindow_; }

  // Touch input in screen coordinates: the front-most visible window whose
  // views take the touch receives the whole gesture. `tapCount`, read when a
  // touch begins, is how many taps in quick succession this one ends (2 for
  // the second tap of a double tap).
  void sendTouch(TouchPhase phase, Point screenLocation, int tapCount = 1);
  // The window and view a touch at `screenLocation` would reach (null when none).
  View* hitTest(Point screenLocation, Window** window = nullptr) const;
  // A mouse wheel or touchpad over `screenLocation`: the innermost scroll view
  // there that can move that way moves its content by `delta` points (positive
  // is further into the content), within its content; a paging one moves a
  // whole page. False when nothing scrolled.
  bool sendScroll(Point screenLocation, Point delta);
  // A pinch, or Ctrl with the wheel, around `screenLocation`: the innermost
  // scroll view there that can zoom multiplies its zoom scale by `factor`
  // (above 1 zooms in), within its scales. False when nothing zoomed.
  bool sendZoom(Point screenLocation, double factor);
  // Where typing goes: the first responder of the key window, else of the
  // front-most window that has one (null when no text view has focus). A
  // shown modal window hides the windows behind it from the keys.
  TextInput* focusedTextInput() const;

  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style) { statusBarStyle_ = style; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
  double statusBarHeight() const { return statusBarHidden_ ? 0 : 20; }
  InterfaceOrientation statusBarOrientation() const { return orientation_; }
  void setStatusBarOrientation(InterfaceOrientation orientation) { orientation_ = orientation; }
  bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
  void setNetworkActivityIndicatorVisible(bool visible) { networkActivityIndicatorVisible_ = visible; }

  // The address that opens the application's page of the system settings.
  static constexpr char kOpenSettingsURLString[] = "app-settings:";

  bool openURL(const std::string& url);
  // Whether some handler would open `url`, decided by its scheme (case does
  // not matter): the installed URL handler's answer, else web pages and the
  // settings page open and "tel:" does not. Tests choose the answer per scheme.
  bool canOpenURL(const std::string& url) const;
  void setCanOpenSchemeForTesting(const std::string& scheme, bool canOpen);
  void setURLHandler(std::unique_ptr<URLHandler> handler) { urlHandler_ = std::move(handler); }
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }

  // Work that asks for time in the background. Nothing is suspended on
  // Linux, so a task only ends by endBackgroundTask or by its expiry handler,
  // which a test runs with expireBackgroundTasksForTesting.
  using BackgroundTaskIdentifier = uint64_t;
  static constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;
  BackgroundTaskIdentifier beginBackgroundTask(std::function<void()> expirationHandler);
  void endBackgroundTask(BackgroundTaskIdentifier identifier);
  size_t backgroundTaskCount() const { return backgroundTasks_.size(); }
  void expireBackgroundTasksForTesting();

 private:
  friend class Window;
  void addWindow(Window* window);
  void removeWindow(Window* window);
  void windowDidBecomeKey(Window* window);
  void windowVisibilityChanged(Window* window);

  std::vector<Window*> windows_;
  Window* keyWindow_ = nullptr;
  Window* touchWindow_ = nullptr;  // the window of the touch in progress
  StatusBarStyle statusBarStyle_ = StatusBarStyle::kDefault;
  bool statusBarHidden_ = false;
  InterfaceOrientation orientation_ = InterfaceOrientation::kPortrait;
  bool networkActivityIndicatorVisible_ = false;
  std::vector<std::string> openedURLs_;
  std::map<std::string, bool> openableSchemes_{{"http", true}, {"https", true}, {"app-settings", true}};
  std::map<std::string, bool> testingSchemes_;
  std::unique_ptr<URLHandler> urlHandler_;
  std::map<BackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
  BackgroundTaskIdentifier nextBackgroundTask_ = 1;
};

}  // namespace kit
