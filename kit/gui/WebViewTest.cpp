#include "kit/gui/WebView.h"

#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"

namespace kit {
namespace {

class WebViewTest : public ::testing::Test, public WebViewDelegate {
 protected:
  void didStartLoad(WebView&) override { events_.push_back("start"); }
  void didFinishLoad(WebView&) override { events_.push_back("finish"); }
  void didFailLoad(WebView&, const std::string& error) override { events_.push_back("fail: " + error); }

  testing::TestEnvironment env_;
  PXFakeAppServer server_;
  std::vector<std::string> events_;
};

TEST_F(WebViewTest, LoadsAPageAndShowsItsText) {
  server_.reply("news/1", "<html><head><title>警方提示 &amp; 通知</title><style>p{}</style></head>"
                          "<body><p>第一段</p><p>second&nbsp;line<br>third</p><script>x()</script></body></html>");
  WebView web({0, 0, 320, 480});
  web.setDelegate(this);
  std::vector<double> progress;
  web.onProgress = [&](double p) { progress.push_back(p); };
  web.loadRequest(server_.baseUrl() + "news/1");
  EXPECT_TRUE(web.isLoading());
  ASSERT_TRUE(env_.runUntil([&] { return !web.isLoading(); }));
  EXPECT_EQ(events_, (std::vector<std::string>{"start", "finish"}));
  EXPECT_EQ(web.documentTitle(), "警方提示 & 通知");
  EXPECT_EQ(web.pageText(), "第一段\nsecond line\nthird");
  EXPECT_EQ(progress.front(), 0.1);
  EXPECT_EQ(progress.back(), 1);
  EXPECT_GT(web.scrollView()->contentSize().height, 0);
}

TEST_F(WebViewTest, ReportsFailureAndTimeOut) {
  WebView web({0, 0, 320, 480});
  web.setDelegate(this);
  web.loadRequest("http://127.0.0.1:1/nothing");
  ASSERT_TRUE(env_.runUntil([&] { return !web.isLoading(); }));
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].rfind("fail: ", 0), 0u);

  events_.clear();
  server_.stall("slow");
  web.loadRequest(server_.baseUrl() + "slow", 20);
  env_.fastForwardBy(kit::seconds(20));
  EXPECT_EQ(events_, (std::vector<std::string>{"start", std::string("fail: ") + kHttpTimedOutError}));
  server_.release("slow");
}

TEST_F(WebViewTest, AViewGoneWhileLoadingHearsNothing) {
  server_.stall("slow");
  {
    WebView web({0, 0, 320, 480});
    web.setDelegate(this);
    web.loadRequest(server_.baseUrl() + "slow");
  }
  server_.release("slow");
  env_.runUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(events_, (std::vector<std::string>{"start"}));
}

}  // namespace
}  // namespace kit
