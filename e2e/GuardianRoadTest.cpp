// The guardian road with the demo's replies: a friend's request opened from a
// notification, accepted on the invitation answer screen; the circle from
// the add-friend screen to a scanned invitation code, also one the machine's
// camera pipeline sees.
#include <gtest/gtest.h>

#include "e2e/TollanEndToEndFixture.h"
#include "kit/linux/GStreamerCamera.h"
#include "kit/linux/testing/CameraTestSources.h"
#include "kit/services/QRCodeScanner.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/services/testing/FakeCamera.h"
#include "kit/services/testing/QRCodePicture.h"
#include "kit/testing/EventInjector.h"
#include "travel/PXCircleViewController.h"
#include "travel/PXInputMyNameViewController.h"
#include "travel/PXInviteHolderViewController.h"
#include "travel/PXQrcodeZbarViewController.h"
#include "travel/PXSendInvitationViewController.h"

namespace tollan_e2e {
namespace {

using namespace std::chrono_literals;

class GuardianRoadTest : public TollanEndToEndTest {
 protected:
  // Waits for a screen to have handled the server's answer.
  void waitFor(const std::function<bool()>& handled) {
    ASSERT_TRUE(env_.runUntil(handled));
    settle();
  }
};

TEST_F(GuardianRoadTest, AFriendsRequestOpenedFromANotificationIsAccepted) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  seedSignedInUser();
  launch();
  openFromNotificationCentre(kit::Value{{"id", 3011}, {"type", 301}, {"oid", 10005}, {"aps", kit::Value{{"alert", "好友请求"}}}});
  auto* answer = topOfHomeAs<PXSendInvitationViewController>();
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(answer->isTarget());
  waitFor([&] { return answer->invitationView() != nullptr; });
  ASSERT_TRUE(kit::testing::tap(answer->invitationView()->comfirmButton()));
  waitFor([&] { return answer->isGoingBack(); });
  EXPECT_EQ(server_.lastRequest("guardian/audit/10005").formValue("observer_id"), "10005");
  pass(2s);
  EXPECT_EQ(topOfHomeAs<PXSendInvitationViewController>(), nullptr);
}

TEST_F(GuardianRoadTest, TheCircleLeadsToAScannedFriend) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  seedSignedInUser();
  kit::testing::FakeCamera& camera = kit::testing::FakeCamera::install();
  kit::testing::FakeAudioService::install();
  launch();
  auto circle = kit::ViewController::create<PXCircleViewController>();
  PXCircleViewController* screen = homeNavigation()->pushViewController(std::move(circle), false);
  waitFor([&] { return !screen->isLoading(); });
  EXPECT_EQ(screen->userList().size(), 2u);

  ASSERT_TRUE(kit::testing::tap(screen->addFriendsControl()));
  env_.fastForwardBy(1s);
  auto* holder = topOfHomeAs<PXInviteHolderViewController>();
  ASSERT_NE(holder, nullptr);
  // The demo's own code reads back.
  ASSERT_TRUE(env_.runUntil([&] {
    return kit::QRCodeScanner::scan(holder->qrcodeImageView()->image()) ==
           std::vector<std::string>{"https://www.tollan.invalid/download?uid=10001&r=demo"};
  }));

  ASSERT_TRUE(kit::testing::tap(holder->headerButtons()[0]));
  pass();
  ASSERT_NE(topOfHomeAs<PXQrcodeZbarViewController>(), nullptr);
  camera.deliverFrame(kit::testing::qrCodePicture("https://www.tollan.invalid/download?uid=10005&r=demo"));
  // The frame is read away from the main loop; the reading stops the camera.
  ASSERT_TRUE(env_.runUntil([&] { return !camera.isStreaming(); }));
  pass();
  auto* answer = topOfHomeAs<PXSendInvitationViewController>();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->userID(), "10005");
  waitFor([&] { return answer->invitationView() != nullptr; });
  EXPECT_EQ(answer->invitationView()->comfirmButton()->currentTitle(), "发起");
}

TEST_F(GuardianRoadTest, AnInvitationCodeBeforeTheMachinesCameraAddsTheGuardian) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  seedSignedInUser();
  // The pipeline of the machine's camera with a picture source where the
  // device would be: a friend's invitation held up to the camera.
  auto& camera = kit::Camera::install(std::make_unique<kit::GStreamerCamera>(std::vector{
      kit::testing::pictureSource(kit::testing::qrCodePicture("https://www.tollan.invalid/download?uid=10005&r=demo"))}));
  kit::testing::FakeAudioService::install();
  launch();
  homeNavigation()->pushViewController(kit::ViewController::create<PXInviteHolderViewController>(), false);
  pass();
  auto* holder = topOfHomeAs<PXInviteHolderViewController>();
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(kit::testing::tap(holder->headerButtons()[0]));
  pass();  // the scanner's push ends and it starts the camera
  // It reads the picture from the first frame, which may come at once (the
  // scanner has then left already) or only long after.
  ASSERT_TRUE(env_.runUntil([&] { return topOfHomeAs<PXSendInvitationViewController>() != nullptr; }));
  pass();
  EXPECT_FALSE(camera.isStreaming());  // the first reading ends the scanning
  const std::vector<kit::ViewController*> stack = homeNavigation()->viewControllers();
  ASSERT_GE(stack.size(), 2u);
  EXPECT_EQ(stack[stack.size() - 2], holder);  // the scanner left the stack as the answer came
  auto* answer = topOfHomeAs<PXSendInvitationViewController>();
  EXPECT_EQ(answer->userID(), "10005");
  waitFor([&] { return answer->invitationView() != nullptr; });
  ASSERT_TRUE(kit::testing::tap(answer->invitationView()->comfirmButton()));
  pass();
  auto* name = topOfHomeAs<PXInputMyNameViewController>();
  ASSERT_NE(name, nullptr);
  ASSERT_TRUE(kit::testing::typeText(name->nameTextField(), "李雷"));
  pass();
  // The bar shows the send button through a bar button of its own.
  kit::testing::tap(name->rightFinishButton());
  waitFor([&] { return name->isGoingBack(); });
  EXPECT_EQ(server_.lastRequest("guardian/apply/10005").formValue("target_id"), "10005");
}

}  // namespace
}  // namespace tollan_e2e
