#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/gui/Image.h"
#include "kit/gui/TextField.h"
#include "kit/gui/Window.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/base/PXNavigationController.h"

class PXFakeMapServer;
class PXSettingShareAlertView;

namespace kit {
class NetworkMapComponent;
}

namespace kit::testing {
class FakeReachabilityProvider;
class FakeWeiboClient;
}

// The base of screen tests: the test environment (virtual clock), the fake
// application server as the settings' "domain", a Wi-Fi network, the
// interface kit installed, and a 320 x 568 window whose root is the
// application's navigation stack. Taps are hit-tested, so hidden, covered or
// disabled controls do not react; every helper runs what became due.
class PXScreenTest : public ::testing::Test {
 protected:
  PXScreenTest();
  ~PXScreenTest() override;

  // Onto the window's stack, without animation; runs viewDidLoad and appearance.
  template <typename T>
  T* push(std::unique_ptr<T> screen) {
    T* raw = navigation_->pushViewController(std::move(screen), /*animated=*/false);
    env_.runUntilIdle();
    return raw;
  }
  template <typename T>
  T* topScreenAs() const {
    return dynamic_cast<T*>(navigation_->topViewController());
  }
  // A tap at the view's centre; true when it reached the view.
  bool tap(kit::View* view);
  bool typeText(kit::TextField* field, std::string_view text);
  // The alert stack, oldest first; only the newest is visible.
  std::vector<PXMaskAlertView*> alerts() const;
  // The newest alert, the one shown; null when there is none.
  PXMaskAlertView* topAlert() const;
  // Taps button `index` (0 = cancel) of the newest alert; false when there is none or it missed.
  bool tapAlertButton(int index);
  // Taps target `tag` (PXSettingShareAlertView::kTag...) of a share sheet;
  // false when there is no sheet or the tap missed.
  bool tapShareTarget(PXSettingShareAlertView* sheet, int tag);
  // The text of the toast on screen; empty when none shows.
  static std::string toast();
  // For a Weibo share waiting on its sign-in: answers the sign-in through the
  // application's URL handling and checks the one status then posted (the
  // app's recommendation with the token and a picture) and its toast.
  void signInToWeiboAndExpectTheAppPosted(kit::testing::FakeWeiboClient& weibo);
  void enterBackground();
  void enterForeground();
  // For a request to the stalled `path` whose screen has gone: whether it is
  // still held in flight, then reaches the server and, once `path` is
  // released, is answered and let go, with its late callbacks run.
  bool outlivesItsScreen(const std::string& path);
  // Lets every request on its way be answered and its callbacks run (real
  // time; virtual time stands still), but for those the server holds. False
  // when one is still unanswered after a generous wait.
  bool waitForReplies();
  // Scripts `path` to answer a PNG of `width` x `height` pixels in one colour;
  // returns the picture's full URL.
  std::string replyPicture(const std::string& path, int width, int height, uint32_t argb = 0xFFFF0000);
  // Installs the application's map component on `maps` (tiles, search and
  // routes), its tiles cached under Caches; before anything asks for the map.
  kit::NetworkMapComponent& useMapServer(PXFakeMapServer& maps);
  // Every visible window drawn back to front over white, as the screen shows it.
  kit::Image screenshot(double scale = 1) const;
  // The screen drawn with the window and the navigation's view black, then
  // white: a pixel that differs between the two shows through from behind.
  std::pair<kit::Image, kit::Image> screenshotsOverBlackAndWhite();

  // A new run on the same home, as after a kill: the window goes with the
  // old context (nothing of the orderly end runs), and the new one gets the
  // set-up above, a new window and navigation stack included.
  void restartRun();

  kit::testing::TestEnvironment& env() { return env_; }
  PXFakeAppServer& server() { return server_; }
  kit::Window& window() { return *window_; }
  PXNavigationController& navigation() { return *navigation_; }
  kit::testing::FakeReachabilityProvider& network() { return *network_; }

 private:
  void startRun();

  kit::testing::TestEnvironment env_;  // First: made first, destroyed last.
  PXFakeAppServer server_;
  kit::testing::FakeReachabilityProvider* network_ = nullptr;
  std::unique_ptr<kit::Window> window_;
  PXNavigationController* navigation_ = nullptr;
};
