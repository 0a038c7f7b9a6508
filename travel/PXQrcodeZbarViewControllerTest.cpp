#include "travel/PXQrcodeZbarViewController.h"

#include <gtest/gtest.h>

#include "kit/gui/Layer.h"
#include "kit/services/QRCodeScanner.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/services/testing/FakeCamera.h"
#include "kit/services/testing/QRCodePicture.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXSendInvitationViewController.h"

namespace {

using namespace std::chrono_literals;

TEST(PXQrcodeZbarViewControllerTest, TakesOnlyDigitsAsTheUserId) {
  struct Case {
    const char* text;
    std::optional<std::string> id;
  };
  const Case kCases[] = {
      {"uid=123&r=abc", "123"},
      {"x?uid=123", "123"},
      {"uid=123&r=1&uid=9", "123"},
      {"https://a/b?r=1", std::nullopt},
      {"uid=", std::nullopt},
      {"uid=&r=1", std::nullopt},
      {"uid=../x", std::nullopt},
      {"uid=12/34", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PXQrcodeZbarViewController::invitationUserID(c.text), c.id);
  }
}

class PXQrcodeZbarScreenTest : public PXScreenTest {
 protected:
  PXQrcodeZbarScreenTest()
      : camera_(kit::testing::FakeCamera::install()), audio_(kit::testing::FakeAudioService::install()) {
    push(kit::ViewController::create<PXBaseViewController>());  // stands for the add-friend screen
  }
  kit::testing::FakeCamera& camera_;
  kit::testing::FakeAudioService& audio_;
};

TEST_F(PXQrcodeZbarScreenTest, AReadingReplacesTheScannerWithTheAnswerScreen) {
  struct Case {
    const char* name;
    std::vector<std::string> codes;  // one code, or two side by side in one frame
    std::optional<std::string> id;
  };
  // Two symbols of one frame are joined in the reader's order before the id
  // is taken: "uid=4" then "5&r=1" read as 45, the other way round as 4.
  const kit::Image twoSymbols = kit::testing::qrCodesSideBySide("uid=4", "5&r=1");
  const std::vector<std::string> order = kit::QRCodeScanner::scan(twoSymbols);
  ASSERT_EQ(order.size(), 2u);
  const Case kCases[] = {
      {"plain", {"uid=123&r=abc"}, "123"},
      {"second uid ignored", {"uid=123&r=1&uid=9"}, "123"},
      {"no uid", {"hello"}, std::nullopt},
      {"uid at the end", {"x?uid="}, std::nullopt},
      {"path in the id", {"uid=../x"}, std::nullopt},
      {"two symbols", {"uid=4", "5&r=1"}, order.front() == "uid=4" ? "45" : "4"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int vibrations = audio_.vibrations();
    auto* scanner = push(kit::ViewController::create<PXQrcodeZbarViewController>());
    EXPECT_EQ(scanner->progressHud(), nullptr);  // gone once on screen
    EXPECT_TRUE(camera_.isStreaming());
    EXPECT_FALSE(scanner->scanRectView()->isHidden());
    EXPECT_FALSE(scanner->scanLine()->layer()->animationKeys().empty());
    camera_.deliverFrame(kit::Image::filled(kit::Size{50, 50}, kit::Color::white()));
    EXPECT_EQ(navigation().topViewController(), scanner);
    camera_.deliverFrame(c.codes.size() == 2 ? twoSymbols : kit::testing::qrCodePicture(c.codes.front()));
    // Frames are read away from the main loop; the reading stops the camera.
    ASSERT_TRUE(env().runUntil([&] { return !camera_.isStreaming(); }));
    env().fastForwardBy(1s);
    EXPECT_EQ(audio_.vibrations(), vibrations + 1);
    auto* answer = topScreenAs<PXSendInvitationViewController>();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->userID(), c.id);
    EXPECT_TRUE(answer->isTarget());
    EXPECT_EQ(navigation().viewControllers().size(), 2u);  // the scanner left the stack
    if (!c.id) {
      EXPECT_NE(answer->userDataErrorView(), nullptr);
    }
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXQrcodeZbarScreenTest, LeavingStopsTheCamera) {
  push(kit::ViewController::create<PXQrcodeZbarViewController>());
  EXPECT_TRUE(camera_.isStreaming());
  navigation().popViewController(false);
  env().runUntilIdle();
  EXPECT_FALSE(camera_.isStreaming());
}

}  // namespace
