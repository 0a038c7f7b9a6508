#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/Image.h"
#include "kit/gui/ImageView.h"
#include "kit/net/HttpClient.h"

namespace kit {

// One view's load in progress: its transfer, then its read and decode away
// from the main loop. Destroying it drops the load: the transfer ends, a
// decode under way stops where it can, and what it made is thrown away.
class ImageLoad {
 public:
  ImageLoad() = default;
  ~ImageLoad() { cancelled->store(true); }
  ImageLoad(const ImageLoad&) = delete;
  ImageLoad& operator=(const ImageLoad&) = delete;

  std::unique_ptr<HttpTransfer> transfer;
  const std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  WeakPtrFactory<ImageLoad> weakFactory{this};  // Last member.
};

// Loads pictures from URLs into image views through the HTTP client, keeping
// them in a memory cache (least recently used out first) and a disk cache of
// the downloaded bytes. The view shows its placeholder until the picture
// arrives; a failed transfer, an error status or a body that is no PNG or JPEG
// leaves the placeholder. The view holds its own load, so destroying the view
// or giving it another URL drops the load. Main thread.
//
// Pictures are read from the disk cache and decoded on the worker queue,
// reduced to the pixels the view shows them at (its size times the screen's
// scale; the screen's size for a view without one yet), and keep the size in
// points the whole picture has. An answer longer than kMaxPictureBytes, or a
// body that no decoder takes, is remembered for the URL and not fetched again
// while the loader lives. That memory is bounded (kRefusalLimit URLs,
// kRefusalBytes of their text), the URL shown least recently forgotten
// first: a URL forgotten costs one more fetch when it shows again.
//
//   ImageLoader::sharedInstance().setImageWithURL(*cell->imageView(), url, Image::named("pic_placeholder"));
class ImageLoader {
 public:
  static constexpr size_t kDefaultMemoryLimit = 24 * 1024 * 1024;  // bytes of pixels
  // The longest answer taken as a picture.
  static constexpr size_t kMaxPictureBytes = 32u << 20;
  // URLs whose answer was refused, remembered at most, and their text's bytes.
  static constexpr size_t kRefusalLimit = 512;
  static constexpr size_t kRefusalBytes = 256u << 10;

  // Disk cache in the sandbox's Library/Caches/ImageCache.
  ImageLoader();
  explicit ImageLoader(std::string diskCacheFolder, size_t memoryLimitBytes = kDefaultMemoryLimit);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // The current AppContext's loader.
  static ImageLoader& sharedInstance();

  // A picture in the memory cache at the view's size shows at once;
  // otherwise `placeholder` shows and the picture replaces it when it has
  // been read from the disk cache or fetched, and decoded. Replaces the view's
  // earlier load; an empty URL, or one whose answer was no picture before,
  // only shows the placeholder. `completion` hears the outcome: at once for a
  // picture in memory, an empty URL and a refused one, else when the load ends.
  void setImageWithURL(ImageView& view, const std::string& url, Image placeholder = {},
                       ImageCompletion completion = {});

  const std::string& diskCacheFolder() const { return diskFolder_; }
  // The file that holds the bytes of `url` (whether or not it exists).
  std::string diskCachePath(const std::string& url) const;
  size_t memoryCacheCount() const { return memory_.size(); }
  void clearMemoryCache();
  // Whether the answer for `url` was refused (and is not fetched again).
  bool isRefused(const std::string& url) const { return refused_.count(url) != 0; }

  // Called on the thread of every decode, before it (tests).
  void setDecodeHookForTesting(std::function<void()> hook) { decodeHook_ = std::move(hook); }

 private:
  struct Entry {
    Image image;
    size_t cost = 0;
    std::list<std::string>::iterator age;
  };
  // What a view asks for: the URL at the pixels it shows it at.
  struct Wanted {
    std::string url;
    Size pixels;
    bool cover = false;  // fill both sides (the rest is cut off or stretched), else fit
    std::string key() const;
  };
  void didReadDisk(ImageView& view, const Wanted& wanted, const Image& image, ImageCompletion completion);
  void didFinish(ImageView& view, const Wanted& wanted, HttpResponse response, ImageCompletion completion);
  void didDecode(ImageView& view, const Wanted& wanted, const Image& image, ImageCompletion completion);
  Image memoryImage(const std::string& key);
  void remember(const std::string& key, const Image& image);
  void refuse(const std::string& url);
  // Whether `url` was refused; it is then the most recently shown refusal.
  bool showsRefused(const std::string& url);

  std::string diskFolder_;
  size_t memoryLimit_;
  size_t memoryCost_ = 0;
  std::unordered_map<std::string, Entry> memory_;
  std::list<std::string> ages_;  // most recently used first
  // Refused URLs, most recently refused or shown first, each keyed by its text in the list.
  std::list<std::string> refusedOrder_;
  std::unordered_map<std::string_view, std::list<std::string>::iterator> refused_;
  size_t refusedBytes_ = 0;
  std::function<void()> decodeHook_;
  WeakPtrFactory<ImageLoader> weakFactory_{this};  // Last member.
};

}  // namespace kit
