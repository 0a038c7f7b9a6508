#include "kit/gui/ImageLoader.h"

#include <gtest/gtest.h>

#include "kit/base/Files.h"
#include "kit/gui/ImageView.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"

namespace kit {
namespace {

std::string pngOf(int width, int height, uint32_t argb) {
  const std::vector<uint8_t> png =
      Image::filled({double(width), double(height)}, Color::fromARGB(argb)).pngData();
  return {png.begin(), png.end()};
}

class ImageLoaderTest : public ::testing::Test {
 protected:
  ImageLoaderTest() {
    server_.reply("pics/a.png", PXFakeAppServer::Reply::raw(pngOf(4, 3, 0xFFFF0000), "image/png"));
    server_.reply("pics/b.png", PXFakeAppServer::Reply::raw(pngOf(5, 5, 0xFF0000FF), "image/png"));
  }
  std::string url(const std::string& path) const { return server_.baseUrl() + path; }
  bool load(ImageView& view, const std::string& path) {
    view.setImageWithURL(url(path), placeholder_);
    return env_.runUntil([&] { return !view.isLoadingImage(); });
  }
  // Starts a load of "pics/slow.png" that waits at the server until released.
  bool startStalledLoad(ImageView& view) {
    server_.stall("pics/slow.png");
    server_.reply("pics/slow.png", PXFakeAppServer::Reply::raw(pngOf(7, 7, 0xFF00FF00), "image/png"));
    const size_t before = server_.requestCount("pics/slow.png");
    view.setImageWithURL(url("pics/slow.png"), placeholder_);
    return env_.runUntil([&] { return server_.requestCount("pics/slow.png") == before + 1; });
  }
  static Size sizeOf(const ImageView& view) { return view.image().size(); }

  testing::TestEnvironment env_;
  PXFakeAppServer server_;
  Image placeholder_ = Image::filled({2, 2}, Color::white());
};

TEST_F(ImageLoaderTest, ShowsThePlaceholderThenThePictureAndServesItAgainFromMemory) {
  ImageView first;
  first.setImageWithURL(url("pics/a.png"), placeholder_);
  EXPECT_TRUE(first.image().isSameObject(placeholder_));
  ASSERT_TRUE(env_.runUntil([&] { return !first.isLoadingImage(); }));
  EXPECT_EQ(sizeOf(first), (Size{4, 3}));
  EXPECT_EQ(first.image().bitmap()->straightPixel(0, 0), 0xFFFF0000u);

  ImageView second;
  second.setImageWithURL(url("pics/a.png"), placeholder_);
  EXPECT_FALSE(second.isLoadingImage());
  EXPECT_TRUE(second.image().isSameObject(first.image()));
  EXPECT_EQ(server_.requestCount("pics/a.png"), 1u);
}

TEST_F(ImageLoaderTest, ARestartReadsTheDiskCache) {
  ImageView view;
  ASSERT_TRUE(load(view, "pics/a.png"));
  const std::string file = ImageLoader::sharedInstance().diskCachePath(url("pics/a.png"));
  EXPECT_EQ(file.rfind(env_.homePath() + "/Library/Caches/", 0), 0u);
  EXPECT_TRUE(fileExists(file));

  env_.restartContext();
  EXPECT_EQ(ImageLoader::sharedInstance().memoryCacheCount(), 0u);
  ImageView again;
  again.setImageWithURL(url("pics/a.png"), placeholder_);
  EXPECT_FALSE(again.isLoadingImage());
  EXPECT_EQ(sizeOf(again), (Size{4, 3}));
  EXPECT_EQ(server_.requestCount("pics/a.png"), 1u);

  // A cache file that does not belong to the URL (or is damaged) is not used.
  ASSERT_TRUE(writeFileAtomically(file, "http://elsewhere/\n" + pngOf(4, 3, 0xFF00FF00)));
  ImageLoader::sharedInstance().clearMemoryCache();
  ImageView third;
  ASSERT_TRUE(load(third, "pics/a.png"));
  EXPECT_EQ(third.image().bitmap()->straightPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(server_.requestCount("pics/a.png"), 2u);
}

TEST_F(ImageLoaderTest, FailuresKeepThePlaceholderAndCacheNothing) {
  const std::string png = pngOf(4, 3, 0xFFFF0000);
  struct Case {
    const char* name;
    PXFakeAppServer::Reply reply;
  } cases[] = {
      {"not found", PXFakeAppServer::Reply::raw(png, "image/png", 404)},
      {"server error", PXFakeAppServer::Reply::raw(png, "image/png", 500)},
      {"html page", PXFakeAppServer::Reply::raw("<html>moved</html>", "image/png")},
      {"empty body", PXFakeAppServer::Reply::raw("", "image/png")},
      {"cut-off picture", PXFakeAppServer::Reply::raw(png.substr(0, png.size() / 2), "image/png")},
      {"connection reset", PXFakeAppServer::Reply::reset()},
      {"truncated transfer", PXFakeAppServer::Reply::truncated(png)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("bad/") + c.name;
    server_.reply(path, c.reply);
    ImageView view;
    ASSERT_TRUE(load(view, path));
    EXPECT_TRUE(view.image().isSameObject(placeholder_));
    EXPECT_FALSE(ImageLoader::sharedInstance().cachedImage(url(path)));
    EXPECT_FALSE(fileExists(ImageLoader::sharedInstance().diskCachePath(url(path))));
  }
  ImageView unreachable;
  unreachable.setImageWithURL("http://127.0.0.1:1/none.png", placeholder_);
  ASSERT_TRUE(env_.runUntil([&] { return !unreachable.isLoadingImage(); }));
  EXPECT_TRUE(unreachable.image().isSameObject(placeholder_));
}

TEST_F(ImageLoaderTest, AReusedViewNeverShowsTheEarlierPicture) {
  ImageView view;
  ASSERT_TRUE(startStalledLoad(view));
  ASSERT_TRUE(load(view, "pics/b.png"));
  EXPECT_EQ(sizeOf(view), (Size{5, 5}));

  // An empty URL shows the placeholder and drops the load as well.
  ImageView emptied;
  ASSERT_TRUE(startStalledLoad(emptied));
  emptied.setImageWithURL("", placeholder_);
  EXPECT_FALSE(emptied.isLoadingImage());

  server_.release("pics/slow.png");
  ImageView later;  // a load that starts after the release and ends after it
  ASSERT_TRUE(load(later, "pics/slow.png"));
  env_.runUntilIdle();
  EXPECT_EQ(sizeOf(view), (Size{5, 5}));
  EXPECT_TRUE(emptied.image().isSameObject(placeholder_));
}

TEST_F(ImageLoaderTest, AViewGoneWhileLoadingIsLeftAlone) {
  {
    ImageView view;
    ASSERT_TRUE(startStalledLoad(view));
  }
  server_.release("pics/slow.png");
  ImageView other;
  ASSERT_TRUE(load(other, "pics/b.png"));
  env_.runUntilIdle();
  EXPECT_EQ(ImageLoader::sharedInstance().memoryCacheCount(), 1u);  // only b: the dropped load kept nothing
}

// What each load's completion heard: the picture's pixel size (0 x 0 for none) and its source.
struct Heard {
  Size size;
  ImageCacheType cacheType;
  friend bool operator==(const Heard&, const Heard&) = default;
};

TEST_F(ImageLoaderTest, CompletionHearsEachLoadOnceWithItsSource) {
  server_.reply("bad/missing.png", PXFakeAppServer::Reply::raw("", "image/png", 404));
  std::vector<Heard> heard;
  const ImageCompletion record = [&](const Image& image, ImageCacheType cacheType) {
    heard.push_back({image ? image.size() : Size{0, 0}, cacheType});
  };
  struct Case {
    const char* name;
    std::string path;  // empty: an empty URL
    bool restartFirst;
    Heard expected;
    bool answeredAtOnce;
  };
  const Case kCases[] = {
      {"network", "pics/a.png", false, {{4, 3}, ImageCacheType::kNone}, false},
      {"memory", "pics/a.png", false, {{4, 3}, ImageCacheType::kMemory}, true},
      {"disk after a restart", "pics/a.png", true, {{4, 3}, ImageCacheType::kDisk}, true},
      {"failed fetch", "bad/missing.png", false, {{0, 0}, ImageCacheType::kNone}, false},
      {"empty URL", "", false, {{0, 0}, ImageCacheType::kNone}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.restartFirst) env_.restartContext();
    heard.clear();
    ImageView view;
    view.setImageWithURL(c.path.empty() ? "" : url(c.path), placeholder_, record);
    EXPECT_EQ(heard.size(), c.answeredAtOnce ? 1u : 0u);
    ASSERT_TRUE(env_.runUntil([&] { return !view.isLoadingImage(); }));
    env_.runUntilIdle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], c.expected);
  }
}

TEST_F(ImageLoaderTest, ADroppedLoadTellsItsCompletionNothing) {
  server_.stall("pics/slow.png");
  server_.reply("pics/slow.png", PXFakeAppServer::Reply::raw(pngOf(7, 7, 0xFF00FF00), "image/png"));
  int calls = 0;
  const ImageCompletion count = [&](const Image&, ImageCacheType) { ++calls; };
  ImageView replaced;
  replaced.setImageWithURL(url("pics/slow.png"), placeholder_, count);
  {
    ImageView gone;
    gone.setImageWithURL(url("pics/slow.png"), placeholder_, count);
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("pics/slow.png") == 2; }));
  }
  ASSERT_TRUE(load(replaced, "pics/b.png"));

  server_.release("pics/slow.png");
  ImageView later;  // a load that starts after the release and ends after both dropped ones
  ASSERT_TRUE(load(later, "pics/slow.png"));
  env_.runUntilIdle();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(sizeOf(replaced), (Size{5, 5}));
}

TEST_F(ImageLoaderTest, MemoryCacheDropsTheLeastRecentlyUsedPicture) {
  ImageLoader loader(env_.homePath() + "/cache", 2 * 5 * 5 * 4);  // room for two 5x5 pictures
  server_.reply("pics/c.png", PXFakeAppServer::Reply::raw(pngOf(5, 5, 0xFF00FF00), "image/png"));
  server_.reply("pics/d.png", PXFakeAppServer::Reply::raw(pngOf(5, 5, 0xFF000000), "image/png"));
  ImageView view;
  for (const char* path : {"pics/b.png", "pics/c.png"}) {
    loader.setImageWithURL(view, url(path), placeholder_);
    ASSERT_TRUE(env_.runUntil([&] { return !view.isLoadingImage(); }));
  }
  EXPECT_TRUE(loader.cachedImage(url("pics/b.png")));  // b is now the most recent
  loader.setImageWithURL(view, url("pics/d.png"), placeholder_);
  ASSERT_TRUE(env_.runUntil([&] { return !view.isLoadingImage(); }));
  EXPECT_EQ(loader.memoryCacheCount(), 2u);
  removeTree(loader.diskCacheFolder());  // so only memory answers
  EXPECT_TRUE(loader.cachedImage(url("pics/b.png")));
  EXPECT_FALSE(loader.cachedImage(url("pics/c.png")));
}

}  // namespace
}  // namespace kit
