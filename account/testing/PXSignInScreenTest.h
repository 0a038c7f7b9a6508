#pragma once

#include <string>

#include "account/PXAccount.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXWindow.h"
#include "core/model/PXUser.h"
#include "core/net/PXResult.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Files.h"
#include "kit/base/NotificationCenter.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/PXInterfaceKit.h"

// Screen tests of the sign-in road: the screen registry filled as the app
// fills it, and a launch-service window, so that a sign-in can open home.
class PXSignInScreenTest : public PXScreenTest {
 protected:
  PXSignInScreenTest() {
    PXInterfaceKit::registerScreens();
    PXAccount::registerScreens();
    PXFastLaunchService::sharedInstance().setWindow(&launchWindow_);
  }

  // The success answer of a sign-in road for this user.
  static PXFakeAppServer::Reply userReply(const std::string& uid, const std::string& token,
                                          const std::string& name = "wangxm") {
    return PXFakeAppServer::Reply::envelope(
        0, "", kit::Value{{"uid", uid}, {"user_name", name}, {"user_phone", "13800138000"}, {"gender", 2},
                          {"avatar", "http://a/1.png"}, {"token", token}});
  }
  // The launch service's window shows the home stack.
  bool homeIsRoot() const {
    PXFastLaunchService& launch = PXFastLaunchService::sharedInstance();
    return launch.homeNavi() && launchWindow_.rootViewController() == launch.homeNavi() &&
           launch.homeNavi()->describe() == "PXNavigationController > PXHomeViewController";
  }
  std::string newestAlertMessage() const { return alerts().empty() ? "" : alerts().back()->message(); }
  // The settings as written to disk.
  std::string storedDefaults() {
    return kit::readFile(env().homePath() + "/Library/Preferences/defaults.json").value_or("");
  }

  PXWindow launchWindow_;
};
