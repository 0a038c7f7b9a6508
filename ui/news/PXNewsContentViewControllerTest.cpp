#include "ui/news/PXNewsContentViewController.h"

#include <gtest/gtest.h>

#include "core/net/PXRequestKeeper.h"
#include "kit/gui/ImageView.h"
#include "ui/base/PXBaseViewController.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/news/PXNewsShareService.h"

namespace {

TEST(PXNewsContentAddressTest, PrefixesOnlyAddressesWithoutSchemeAndEscapesOnlyWhatAURLMayNotHold) {
  struct Case {
    const char* name;
    std::string address;
    std::optional<std::string> loaded;
  };
  const Case kCases[] = {
      {"no scheme", "news.example/a?id=1", "http://news.example/a?id=1"},
      {"http", "http://news.example/a", "http://news.example/a"},
      {"https kept", "https://news.example/a", "https://news.example/a"},
      {"scheme case", "HTTPS://news.example/a", "HTTPS://news.example/a"},
      {"valid escape kept", "http://n.example/a%20b", "http://n.example/a%20b"},
      {"lone percent", "http://n.example/100%", "http://n.example/100%25"},
      {"space and text", "http://n.example/新 闻", "http://n.example/%E6%96%B0%20%E9%97%BB"},
      {"other scheme", "ftp://n.example/a", std::nullopt},
      {"javascript", "javascript://x", std::nullopt},
      {"empty", "", std::nullopt},
      {"port without scheme", "n.example:8080/a", "http://n.example:8080/a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PXNewsContentViewController::loadableURL(c.address), c.loaded);
  }
}

class PXNewsContentViewControllerTest : public PXScreenTest {
 protected:
  PXNewsContentViewController* open(kit::Value item, std::string url = "") {
    auto article = kit::ViewController::create<PXNewsContentViewController>();
    article->setUrlString(std::move(url));
    article->setInfoDic(std::move(item));
    article->onInfoDicChanged = [this](const kit::Value& changed) { changedItem_ = changed; };
    return push(std::move(article));
  }
  void settle(PXNewsContentViewController* article) {
    ASSERT_TRUE(env().runUntil([&] { return article->likeRequest()->isFinished(); }));
    env().runUntilIdle();
  }
  kit::Value changedItem_;
};

TEST_F(PXNewsContentViewControllerTest, LikeAndUnlikeChangeTheCountAndTheItem) {
  server().reply("news/9/1", R"({"error":0,"message":"","data":{}})");
  server().reply("news/9/0", R"({"error":0,"message":"","data":{}})");
  PXNewsContentViewController* article = open(kit::Value{{"news_id", "9"}, {"title", "标题"}, {"liked", 0}, {"like_num", 41}});
  EXPECT_EQ(article->likeButton()->currentTitle(), "41");
  ASSERT_TRUE(tap(article->likeButton()));
  EXPECT_FALSE(article->likeButton()->isEnabled());
  settle(article);
  EXPECT_EQ(server().lastRequest("news/9/1").method, "POST");
  EXPECT_TRUE(article->likeButton()->isSelected());
  EXPECT_EQ(article->likeButton()->currentTitle(), "42");
  EXPECT_EQ(changedItem_["like_num"].intValue(), 42);
  EXPECT_EQ(changedItem_["liked"].intValue(), 1);

  ASSERT_TRUE(tap(article->likeButton()));
  settle(article);
  EXPECT_EQ(server().requestCount("news/9/0"), 1u);
  EXPECT_FALSE(article->likeButton()->isSelected());
  EXPECT_EQ(article->likeButton()->currentTitle(), "41");
}

TEST_F(PXNewsContentViewControllerTest, UnlikingNeverGoesBelowZeroAndAFailureChangesNothing) {
  server().reply("news/9/0", R"({"error":0,"message":"","data":{}})");
  PXNewsContentViewController* article = open(kit::Value{{"news_id", "9"}, {"liked", 1}});
  EXPECT_TRUE(article->likeButton()->isSelected());
  EXPECT_EQ(article->likeButton()->currentTitle(), "0");  // no "like_num"
  ASSERT_TRUE(tap(article->likeButton()));
  settle(article);
  EXPECT_EQ(article->likeNumber(), 0);
  EXPECT_EQ(article->likeButton()->currentTitle(), "0");

  server().reply("news/9/1", R"({"error":60401,"message":"稍后再试"})");
  ASSERT_TRUE(tap(article->likeButton()));
  settle(article);
  EXPECT_TRUE(article->likeButton()->isEnabled());
  EXPECT_EQ(article->liked(), 0);
}

// A like or an unlike the user gave just before leaving (a pop without
// animation) still reaches the server, and the opener's copy of the item
// follows its answer without the article.
TEST_F(PXNewsContentViewControllerTest, ALikeGivenBeforeLeavingStillCountsAndReachesTheOpenersItem) {
  struct Case {
    const char* name;
    int liked;
    int likeNum;
    const char* path;
    int likedAfter;
    int likeNumAfter;
  };
  const Case kCases[] = {
      {"like", 0, 41, "news/9/1", 1, 42},
      {"unlike", 1, 5, "news/9/0", 0, 4},
  };
  push(kit::ViewController::create<PXBaseViewController>());  // the list the user goes back to
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    changedItem_ = kit::Value();
    server().reply(c.path, R"({"error":0,"message":"","data":{}})");
    server().stall(c.path);
    PXNewsContentViewController* article =
        open(kit::Value{{"news_id", "9"}, {"title", "标题"}, {"liked", c.liked}, {"like_num", c.likeNum}});
    ASSERT_TRUE(tap(article->likeButton()));
    navigation().popViewController(false);
    env().runUntilIdle();
    ASSERT_TRUE(outlivesItsScreen(c.path));
    EXPECT_EQ(PXRequestKeeper::sharedInstance().pendingCount(), 0u);
    ASSERT_TRUE(changedItem_.isDictionary());
    EXPECT_EQ(changedItem_["liked"].intValue(), c.likedAfter);
    EXPECT_EQ(changedItem_["like_num"].intValue(), c.likeNumAfter);
    EXPECT_EQ(changedItem_["title"].stringValue(), "标题");
  }
}

TEST_F(PXNewsContentViewControllerTest, LoadsThePageOnceAndAFailureEndsTheBar) {
  PXNewsContentViewController* article = open(kit::Value{{"news_id", "9"}}, "127.0.0.1:1/closed");
  EXPECT_EQ(article->urlString(), "http://127.0.0.1:1/closed");
  EXPECT_EQ(article->webView()->url(), "http://127.0.0.1:1/closed");
  ASSERT_TRUE(env().runUntil([&] { return !article->webView()->isLoading(); }));
  env().runUntilIdle();
  EXPECT_FLOAT_EQ(article->progressView()->progress(), 1);
  // Over, the line leaves the navigation bar's bottom edge clear.
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(article->progressView()->alpha(), 0);
  EXPECT_TRUE(article->progressView()->layer()->animationKeys().empty());  // the fade is over
}

// Shown again after a screen covered it, the article keeps the page it has.
TEST_F(PXNewsContentViewControllerTest, ShownAgainItDoesNotLoadThePageASecondTime) {
  server().reply("pages/9.html", PXFakeAppServer::Reply::raw("<html><title>九</title>正文</html>", "text/html"));
  PXNewsContentViewController* article = open(kit::Value{{"news_id", "9"}}, server().baseUrl() + "pages/9.html");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("pages/9.html") == 1 && !article->webView()->isLoading(); }));
  push(kit::ViewController::create<PXBaseViewController>());
  navigation().popViewController(false);
  env().runUntilIdle();
  ASSERT_EQ(topScreenAs<PXNewsContentViewController>(), article);
  EXPECT_FALSE(article->webView()->isLoading());  // a second load would be under way now
  ASSERT_TRUE(env().runUntil([&] { return !article->webView()->isLoading(); }));
  EXPECT_EQ(server().requestCount("pages/9.html"), 1u);
}

// Records what the article shares; installed for one test.
class RecordingShareService : public PXNewsShareService {
 public:
  explicit RecordingShareService(std::vector<Item>* shared) : shared_(shared) {}
  void showSharePanel(std::function<void(int)> choose) override { choose(1); }
  void share(int /*type*/, const Item& item, std::function<void(const std::string&)> /*done*/) override {
    shared_->push_back(item);
  }

 private:
  std::vector<Item>* shared_;
};

TEST_F(PXNewsContentViewControllerTest, SharesThePictureTheLoaderShowsHalfASecondLater) {
  std::vector<PXNewsShareService::Item> shared;
  PXNewsShareService::install(std::make_unique<RecordingShareService>(&shared));
  struct Uninstall {
    ~Uninstall() { PXNewsShareService::install(nullptr); }
  } uninstall;
  const std::string cached = replyPicture("pics/cached.png", 9, 9);
  kit::ImageView primer;  // the picture is in the memory cache before the share
  primer.setImageWithURL(cached);
  ASSERT_TRUE(env().runUntil([&] { return !primer.isLoadingImage(); }));
  const std::string slow = replyPicture("pics/slow.png", 7, 7);
  server().stall("pics/slow.png");

  const kit::Size fallback = kit::Image::named("base_share_icon").size();
  struct Case {
    const char* name;
    std::string imageURL;
    kit::Size shared;
    bool waits;
  } cases[] = {
      {"picture at hand", cached, {9, 9}, true},
      {"picture still on its way", slow, fallback, true},
      {"no picture address", "", fallback, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shared.clear();
    PXNewsContentViewController* article = open(kit::Value{{"news_id", "9"}, {"summary_image", c.imageURL}});
    ASSERT_TRUE(tap(article->shareButton()));
    EXPECT_EQ(shared.empty(), c.waits);
    env().fastForwardBy(std::chrono::milliseconds(500));
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].image.size(), c.shared);
    EXPECT_EQ(shared[0].imageURL, c.imageURL);
  }
  server().release("pics/slow.png");
}

}  // namespace
