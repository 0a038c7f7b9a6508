#include "kit/linux/DesktopURLHandler.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "kit/base/Files.h"
#include "kit/gui/LocationSettingsURL.h"
#include "kit/linux/testing/PrivateBusTestBase.h"

namespace kit {
namespace {

// The desktop's folders, the same for every test of the process: GLib reads
// the XDG folders once and keeps them, so a folder of each test's own would be
// seen by the first test only. Removed when the process ends.
const std::string& desktopRoot() {
  static const std::string* root = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tollan-desktop-XXXXXX";
    if (!mkdtemp(pattern.data())) pattern.clear();
    auto* made = new std::string(pattern);
    std::atexit([] { removeTree(desktopRoot()); });
    return made;
  }();
  return *root;
}

// Before any test runs: another test of the process may make GLib read the
// user's folders first (a camera's registry, a notification), and GLib then
// keeps what it read. Pointing them at this desktop from the start also keeps
// the other tests off the real user's folders.
[[maybe_unused]] const bool kUserFoldersSet = [] {
  setenv("XDG_DATA_HOME", joinPath(desktopRoot(), "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", joinPath(desktopRoot(), "config").c_str(), 1);
  return true;
}();

// A desktop whose only handler is a "dialer" for tel: that writes each
// number it is given to a file. The private bus is the session bus GIO looks
// at while launching.
class DesktopURLHandlerTest : public testing::PrivateBusTestBase {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrivateBusTestBase::SetUp());
    const std::string& root = desktopRoot();
    ASSERT_FALSE(root.empty());
    dialed_ = joinPath(root, "dialed");
    panelEntry_ = joinPath(root, "data/applications/gnome-location-panel.desktop");
    removeFile(dialed_);
    removeFile(panelEntry_);
    const std::string dialer = joinPath(root, "dial.sh");
    ASSERT_TRUE(makeDirectories(joinPath(root, "data/applications")));
    ASSERT_TRUE(makeDirectories(joinPath(root, "config")));
    ASSERT_TRUE(writeFileAtomically(dialer, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dialed_ + "'\n"));
    ASSERT_EQ(chmod(dialer.c_str(), 0755), 0);
    ASSERT_TRUE(writeFileAtomically(joinPath(root, "data/applications/test-dialer.desktop"),
                                    "[Desktop Entry]\nType=Application\nName=Dialer\nExec=" + dialer +
                                        " %u\nMimeType=x-scheme-handler/tel;\n"));
    ASSERT_TRUE(writeFileAtomically(joinPath(root, "config/mimeapps.list"),
                                    "[Default Applications]\nx-scheme-handler/tel=test-dialer.desktop\n"));
    setenv("XDG_DATA_HOME", joinPath(root, "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", joinPath(root, "none").c_str(), 1);
    setenv("XDG_CONFIG_HOME", joinPath(root, "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", joinPath(root, "none").c_str(), 1);
    Application::shared().setURLHandler(std::make_unique<DesktopURLHandler>());
    // GIO learns of a removed entry (an earlier test's panel) from a file
    // monitor, a moment later.
    ASSERT_TRUE(eventually([] { return !Application::shared().canOpenURL(kOpenLocationSettingsURLString); }));
  }

  // Whether `holds` comes true within 30 s, looking again every 50 ms (what
  // GIO sees of the desktop's files changes on its own thread; nothing is posted).
  bool eventually(const std::function<bool()>& holds) {
    for (int i = 0; i < 600 && !holds(); ++i) env_.runUntil([] { return false; }, std::chrono::milliseconds(50));
    return holds();
  }

  // What the dialer got, once it has written a whole line (real time: it is
  // another process). The shell makes the file before it writes to it, so
  // the file being there is not yet the number.
  std::string waitForDialed() {
    std::string dialed;
    eventually([&] {
      dialed = readFile(dialed_).value_or("");
      return !dialed.empty() && dialed.back() == '\n';
    });
    return dialed;
  }

  std::string dialed_;
  std::string panelEntry_;
};

TEST_F(DesktopURLHandlerTest, ACallGoesToTheDesktopsTelHandler) {
  Application& application = Application::shared();
  EXPECT_TRUE(application.canOpenURL("tel:12110"));
  EXPECT_TRUE(application.canOpenURL("TEL:12110"));
  EXPECT_TRUE(application.openURL("tel:12110"));
  EXPECT_EQ(waitForDialed(), "tel:12110\n");
}

TEST_F(DesktopURLHandlerTest, SchemesWithoutAHandlerAnswerAsBefore) {
  Application& application = Application::shared();
  EXPECT_FALSE(application.canOpenURL("sms:12110"));
  EXPECT_TRUE(application.canOpenURL("app-settings:"));  // the application's own page
  EXPECT_FALSE(application.canOpenURL(kOpenLocationSettingsURLString));  // no settings panel here
  application.setCanOpenSchemeForTesting("tel", false);
  EXPECT_FALSE(application.canOpenURL("tel:12110"));
}

// The desktop's location settings open where a settings panel for them is
// installed (where none is, they are not offered: see the test above).
TEST_F(DesktopURLHandlerTest, LocationSettingsOpenTheDesktopsPanelWhereThereIsOne) {
  Application& application = Application::shared();
  const std::string panel = joinPath(desktopRoot(), "panel.sh");
  ASSERT_TRUE(writeFileAtomically(panel, "#!/bin/sh\necho location-panel >> '" + dialed_ + "'\n"));
  ASSERT_EQ(chmod(panel.c_str(), 0755), 0);
  ASSERT_TRUE(writeFileAtomically(panelEntry_,
                                  "[Desktop Entry]\nType=Application\nName=Location\nNoDisplay=true\nExec=" + panel +
                                      "\n"));
  EXPECT_TRUE(eventually([&] { return application.canOpenURL(kOpenLocationSettingsURLString); }));
  EXPECT_TRUE(application.openURL(kOpenLocationSettingsURLString));
  EXPECT_EQ(waitForDialed(), "location-panel\n");
}

}  // namespace
}  // namespace kit
