#include "kit/gui/ImageLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "kit/base/Files.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Screen.h"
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
  ASSERT_TRUE(load(again, "pics/a.png"));  // read away from the main loop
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
  // An answer that is no picture is remembered; a failed transfer may go better next time.
  struct Case {
    const char* name;
    PXFakeAppServer::Reply reply;
    bool refused;
  } cases[] = {
      {"not found", PXFakeAppServer::Reply::raw(png, "image/png", 404), false},
      {"server error", PXFakeAppServer::Reply::raw(png, "image/png", 500), false},
      {"html page", PXFakeAppServer::Reply::raw("<html>moved</html>", "image/png"), true},
      {"empty body", PXFakeAppServer::Reply::raw("", "image/png"), true},
      {"cut-off picture", PXFakeAppServer::Reply::raw(png.substr(0, png.size() / 2), "image/png"), true},
      {"connection reset", PXFakeAppServer::Reply::reset(), false},
      {"truncated transfer", PXFakeAppServer::Reply::truncated(png), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = std::string("bad/") + c.name;
    std::replace(path.begin(), path.end(), ' ', '-');
    server_.reply(path, c.reply);
    ImageView view;
    ASSERT_TRUE(load(view, path));
    EXPECT_TRUE(view.image().isSameObject(placeholder_));
    EXPECT_EQ(ImageLoader::sharedInstance().memoryCacheCount(), 0u);
    EXPECT_FALSE(fileExists(ImageLoader::sharedInstance().diskCachePath(url(path))));
    EXPECT_EQ(ImageLoader::sharedInstance().isRefused(url(path)), c.refused);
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

  // An empty URL shows the placeholder and drops the load as well; so does
  // an image given to the view.
  ImageView emptied;
  ASSERT_TRUE(startStalledLoad(emptied));
  emptied.setImageWithURL("", placeholder_);
  EXPECT_FALSE(emptied.isLoadingImage());
  const Image given = Image::filled({3, 3}, Color::black());
  ImageView set;
  ASSERT_TRUE(startStalledLoad(set));
  set.setImage(given);
  EXPECT_FALSE(set.isLoadingImage());
  EXPECT_EQ(set.imageURL(), "");

  server_.release("pics/slow.png");
  ImageView later;  // a load that starts after the release and ends after it
  ASSERT_TRUE(load(later, "pics/slow.png"));
  env_.runUntilIdle();
  EXPECT_EQ(sizeOf(view), (Size{5, 5}));
  EXPECT_TRUE(emptied.image().isSameObject(placeholder_));
  EXPECT_TRUE(set.image().isSameObject(given));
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
      {"disk after a restart", "pics/a.png", true, {{4, 3}, ImageCacheType::kDisk}, false},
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
  const auto show = [&](const char* path) {
    loader.setImageWithURL(view, url(path), placeholder_);
    const bool fromMemory = !view.isLoadingImage();
    EXPECT_TRUE(env_.runUntil([&] { return !view.isLoadingImage(); }));
    return fromMemory;
  };
  EXPECT_FALSE(show("pics/b.png"));
  EXPECT_FALSE(show("pics/c.png"));
  EXPECT_TRUE(show("pics/b.png"));  // b is now the most recent
  EXPECT_FALSE(show("pics/d.png"));
  EXPECT_EQ(loader.memoryCacheCount(), 2u);
  EXPECT_TRUE(show("pics/b.png"));
  EXPECT_FALSE(show("pics/c.png"));
}

// A JPEG of `width` x `height` in one grey.
std::string jpegOf(int width, int height) {
  const std::vector<uint8_t> jpeg = Image::filled({double(width), double(height)}, Color::fromARGB(0xFF808080)).jpegData(0.9);
  return {jpeg.begin(), jpeg.end()};
}

TEST_F(ImageLoaderTest, PicturesAreDecodedAwayFromTheMainThreadAtTheSizeTheyAreShown) {
  std::atomic<int> onMain{0}, elsewhere{0};
  ImageLoader::sharedInstance().setDecodeHookForTesting([&] { (MainQueue::isMainThread() ? onMain : elsewhere)++; });
  server_.reply("pics/photo.jpg", PXFakeAppServer::Reply::raw(jpegOf(800, 600), "image/jpeg"));
  server_.reply("pics/photo.png", PXFakeAppServer::Reply::raw(pngOf(800, 600, 0xFF336699), "image/png"));
  const double scale = Screen::main().scale();
  const Size screen = Screen::main().bounds().size();
  struct Case {
    const char* name;
    const char* path;
    Rect frame;
    ContentMode mode;
    Size pixels;  // at most, at the screen's scale
  };
  const Case kCases[] = {
      {"JPEG fitted", "pics/photo.jpg", {0, 0, 40, 60}, ContentMode::kScaleAspectFit, {40, 30}},
      {"PNG fitted", "pics/photo.png", {0, 0, 40, 60}, ContentMode::kScaleAspectFit, {40, 30}},
      {"JPEG filling", "pics/photo.jpg", {0, 0, 30, 30}, ContentMode::kScaleAspectFill, {40, 30}},
      {"PNG stretched", "pics/photo.png", {0, 0, 30, 45}, ContentMode::kScaleToFill, {60, 45}},
      {"not laid out", "pics/photo.jpg", {}, ContentMode::kScaleAspectFit, {screen.width, screen.width * 0.75}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ImageLoader::sharedInstance().clearMemoryCache();
    ImageView view;
    view.setFrame(c.frame);
    view.setContentMode(c.mode);
    ASSERT_TRUE(load(view, c.path));
    EXPECT_LE(view.image().pixelWidth(), std::ceil(c.pixels.width * scale) + 1);
    EXPECT_LE(view.image().pixelHeight(), std::ceil(c.pixels.height * scale) + 1);
    EXPECT_GE(view.image().pixelWidth(), std::floor(std::min(c.pixels.width * scale, 800.0)) - 1);
    EXPECT_EQ(sizeOf(view), (Size{800, 600}));  // laid out as the whole picture
  }
  // From the disk cache as well.
  env_.restartContext();
  ImageLoader::sharedInstance().setDecodeHookForTesting([&] { (MainQueue::isMainThread() ? onMain : elsewhere)++; });
  ImageView again;
  again.setFrame({0, 0, 40, 30});
  ASSERT_TRUE(load(again, "pics/photo.jpg"));
  EXPECT_LE(again.image().pixelWidth(), std::ceil(40 * scale) + 1);
  EXPECT_EQ(server_.requestCount("pics/photo.jpg"), 1u);  // then from the disk cache
  EXPECT_EQ(onMain, 0);
  EXPECT_EQ(elsewhere, static_cast<int>(std::size(kCases)) + 1);
}

// An answer refused as a picture may cost seconds or tens of megabytes each
// time: a JPEG a decoder refuses (its data cut short after its header), or an
// answer past the loader's cap, which fails as a transfer. Each is fetched
// once however often it shows.
TEST_F(ImageLoaderTest, ARefusedPictureIsFetchedOnceHoweverOftenItShows) {
  struct Case {
    const char* name;
    const char* path;
    std::string body;
    int decodes;
  };
  const Case kCases[] = {
      {"cut-off JPEG", "pics/bad.jpg", jpegOf(64, 48).substr(0, 200), 1},
      {"past the cap", "pics/huge.jpg", jpegOf(64, 48) + std::string(ImageLoader::kMaxPictureBytes, '\0'), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> decodes{0};
    ImageLoader::sharedInstance().setDecodeHookForTesting([&] { ++decodes; });
    server_.reply(c.path, PXFakeAppServer::Reply::raw(c.body, "image/jpeg"));
    for (int show = 0; show < 3; ++show) {
      SCOPED_TRACE(show);
      int heard = 0;
      ImageView view;
      view.setImageWithURL(url(c.path), placeholder_, [&](const Image& image, ImageCacheType) {
        EXPECT_FALSE(image);
        ++heard;
      });
      ASSERT_TRUE(env_.runUntil([&] { return !view.isLoadingImage(); }));
      EXPECT_EQ(heard, 1);
      EXPECT_TRUE(view.image().isSameObject(placeholder_));
    }
    EXPECT_EQ(server_.requestCount(c.path), 1u);
    EXPECT_EQ(decodes, c.decodes);
    EXPECT_FALSE(fileExists(ImageLoader::sharedInstance().diskCachePath(url(c.path))));
  }
}

// The memory of refusals is bounded; the URL shown least recently goes first,
// so one that keeps showing is not fetched again however many others are refused.
TEST_F(ImageLoaderTest, ARefusalThatKeepsShowingOutlivesNewerOnes) {
  server_.reply("bad/kept", PXFakeAppServer::Reply::raw("<html>no</html>", "image/png"));
  ImageView view;
  ASSERT_TRUE(load(view, "bad/kept"));
  for (size_t i = 0; i < ImageLoader::kRefusalLimit; ++i) {
    const std::string path = "bad/" + std::to_string(i);
    server_.reply(path, PXFakeAppServer::Reply::raw("<html>no</html>", "image/png"));
    ASSERT_TRUE(load(view, path));
    if (i == ImageLoader::kRefusalLimit / 2) ASSERT_TRUE(load(view, "bad/kept"));  // shown again: not fetched
  }
  EXPECT_TRUE(ImageLoader::sharedInstance().isRefused(url("bad/kept")));
  EXPECT_FALSE(ImageLoader::sharedInstance().isRefused(url("bad/0")));
  EXPECT_TRUE(ImageLoader::sharedInstance().isRefused(url("bad/1")));
  EXPECT_EQ(server_.requestCount("bad/kept"), 1u);
}

}  // namespace
}  // namespace kit
