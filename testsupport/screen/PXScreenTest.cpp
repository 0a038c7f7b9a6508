#include "testsupport/screen/PXScreenTest.h"

#include "core/PXBuildConstants.h"
#include "core/launch/AppDelegate.h"
#include "core/location/PXMapPlaces.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Application.h"
#include "kit/gui/Color.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Renderer.h"
#include "kit/gui/Screen.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/PXFakeMapServer.h"
#include "ui/PXInterfaceKit.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXMaskAlertViewManager.h"
#include "ui/share/PXSettingShareAlertView.h"

PXScreenTest::PXScreenTest() { startRun(); }

void PXScreenTest::restartRun() {
  window_.reset();
  navigation_ = nullptr;
  env_.restartContext();
  startRun();
}

void PXScreenTest::startRun() {
  kit::Screen::main().configure({320, 568}, 2);
  network_ = &kit::testing::FakeReachabilityProvider::install();
  PXFastServiceNetWorkState::sharedInstance().addNetWorkListener();
  PXLiteStorage::sharedInstance().setDomain_server(server_.baseUrl());
  PXInterfaceKit::install();
  window_ = std::make_unique<kit::Window>(kit::Rect{0, 0, 320, 568});
  navigation_ = window_->setRootViewController(std::make_unique<PXNavigationController>());
  window_->makeKeyAndVisible();
  env_.runUntilIdle();
}

PXScreenTest::~PXScreenTest() {
  window_.reset();
  env_.runUntilIdle();
}

bool PXScreenTest::tap(kit::View* view) {
  const bool reached = kit::testing::tap(view);
  env_.runUntilIdle();
  return reached;
}

bool PXScreenTest::tapShareTarget(PXSettingShareAlertView* sheet, int tag) {
  return sheet && tap(sheet->backgroundView()->viewWithTag(tag));
}

std::string PXScreenTest::toast() { return PXFastServiceAlertView::sharedInstance().visibleText(); }

void PXScreenTest::signInToWeiboAndExpectTheAppPosted(kit::testing::FakeWeiboClient& weibo) {
  AppDelegate app;
  app.openURL(weibo.callbackURL(kit::WeiboAnswer{kit::WeiboAnswer::Kind::kAuthorize, 0, "UID", "TOKEN"}));
  env_.runUntilIdle();
  ASSERT_EQ(weibo.postedStatuses().size(), 1u);
  const kit::WeiboStatus& status = weibo.postedStatuses()[0];
  EXPECT_EQ(status.text, std::string(kPXPublisherName) +
                             "Tollan，不留电话也能挪车哦！更有身份验证、违章查询、安全出行、驾照查分等功能，非常好用！"
                             "下载地址：" +
                             kPXDownloadURL);
  EXPECT_EQ(status.accessToken, "TOKEN");
  EXPECT_TRUE(status.imageData.has_value() && !status.imageData->empty());
  EXPECT_EQ(toast(), "  分享成功  ");
}

PXMaskAlertView* PXScreenTest::topAlert() const { return PXMaskAlertViewManager::sharedInstance().topAlertView(); }

bool PXScreenTest::typeText(kit::TextField* field, std::string_view text) {
  const bool typed = kit::testing::typeText(field, text);
  env_.runUntilIdle();
  return typed;
}

std::vector<PXMaskAlertView*> PXScreenTest::alerts() const {
  return PXMaskAlertViewManager::sharedInstance().alertViews();
}

bool PXScreenTest::tapAlertButton(int index) {
  PXMaskAlertView* top = topAlert();
  if (!top || index < 0 || index >= static_cast<int>(top->buttons().size())) return false;
  return tap(top->buttons()[static_cast<size_t>(index)]);
}

void PXScreenTest::enterBackground() {
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillResignActive);
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidEnterBackground);
  env_.runUntilIdle();
}

std::string PXScreenTest::replyPicture(const std::string& path, int width, int height, uint32_t argb) {
  const std::vector<uint8_t> png = kit::Image::filled({double(width), double(height)}, kit::Color::fromARGB(argb)).pngData();
  server_.reply(path, PXFakeAppServer::Reply::raw(std::string(png.begin(), png.end()), "image/png"));
  return server_.baseUrl() + path;
}

bool PXScreenTest::outlivesItsScreen(const std::string& path) {
  const auto pending = [] { return PXRequestKeeper::sharedInstance().pendingCount(); };
  if (pending() == 0 || !env_.runUntil([&] { return server_.requestCount(path) >= 1; })) return false;
  server_.release(path);
  if (!env_.runUntil([&] { return pending() == 0; })) return false;
  env_.runUntilIdle();
  return true;
}

bool PXScreenTest::waitForReplies() {
  const bool answered = env_.waitForReplies();
  env_.runUntilIdle();
  return answered;
}

void PXScreenTest::enterForeground() {
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillEnterForeground);
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
  env_.runUntilIdle();
}

std::pair<kit::Image, kit::Image> PXScreenTest::screenshotsOverBlackAndWhite() {
  kit::Image shots[2];
  for (int i = 0; i < 2; ++i) {
    const kit::Color behind = i ? kit::Color::white() : kit::Color::black();
    window().setBackgroundColor(behind);
    navigation().view()->setBackgroundColor(behind);
    shots[i] = screenshot();
  }
  return {shots[0], shots[1]};
}

kit::Image PXScreenTest::screenshot(double scale) const {
  const kit::Rect screen = kit::Screen::main().bounds();
  kit::ImageContext context(screen.size(), scale);
  context.painter().fillRect(screen, kit::Color::white());
  for (kit::Window* window : kit::Application::shared().windows()) {
    window->layoutIfNeeded();
    kit::Renderer::renderView(context.painter(), *window);
  }
  return context.image();
}

kit::NetworkMapComponent& PXScreenTest::useMapServer(PXFakeMapServer& maps) {
  kit::NetworkMapComponent::Config config;
  config.tileUrlTemplate = maps.tileTemplate();
  config.searchUrl = maps.baseUrl();
  config.routeUrl = maps.baseUrl();
  config.attribution = "© OpenStreetMap contributors";
  config.userAgent = "tollan-test/1.0";
  config.tileCacheFolder = kit::joinPath(kit::AppContext::current().sandbox().cachesPath(), "MapTiles");
  // Throws (failing the test) when another map component was installed first.
  return dynamic_cast<kit::NetworkMapComponent&>(kit::MapComponent::install(PXMapPlaces::mapComponent(config)));
}
