#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Image.h"
#include "kit/gui/ImageView.h"
#include "kit/net/HttpClient.h"

namespace kit {

// Loads pictures from URLs into image views through the HTTP client, keeping
// them in a memory cache (least recently used out first) and a disk cache of
// the downloaded bytes. The view shows its placeholder until the picture
// arrives; a failed transfer, an error status or a body that is no PNG or JPEG
// leaves the placeholder. The view holds its own transfer, so destroying the
// view or giving it another URL drops the load. Main thread.
//
//   ImageLoader::sharedInstance().setImageWithURL(*cell->imageView(), url, Image::named("pic_placeholder"));
class ImageLoader {
 public:
  static constexpr size_t kDefaultMemoryLimit = 24 * 1024 * 1024;  // bytes of pixels

  // Disk cache in the sandbox's Library/Caches/ImageCache.
  ImageLoader();
  explicit ImageLoader(std::string diskCacheFolder, size_t memoryLimitBytes = kDefaultMemoryLimit);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // The current AppContext's loader.
  static ImageLoader& sharedInstance();

  // A cached picture shows at once; otherwise `placeholder` shows and the
  // picture replaces it when it arrives. Replaces the view's earlier load;
  // an empty URL only shows the placeholder. `completion` hears the outcome:
  // at once for a cached picture and an empty URL, else when the transfer ends.
  void setImageWithURL(ImageView& view, const std::string& url, Image placeholder = {},
                       ImageCompletion completion = {});
  // From the memory cache, else from the disk cache (then kept in memory); null when neither has it.
  // `cacheType`, when given, learns which cache answered.
  Image cachedImage(const std::string& url, ImageCacheType* cacheType = nullptr);

  const std::string& diskCacheFolder() const { return diskFolder_; }
  // The file that holds the bytes of `url` (whether or not it exists).
  std::string diskCachePath(const std::string& url) const;
  size_t memoryCacheCount() const { return memory_.size(); }
  void clearMemoryCache();

 private:
  struct Entry {
    Image image;
    size_t cost = 0;
    std::list<std::string>::iterator age;
  };
  void didFinish(ImageView& view, const std::string& url, HttpResponse response, ImageCompletion completion);
  Image memoryImage(const std::string& url);
  void remember(const std::string& url, const Image& image);
  void storeOnDisk(const std::string& url, const std::string& bytes);

  std::string diskFolder_;
  size_t memoryLimit_;
  size_t memoryCost_ = 0;
  std::unordered_map<std::string, Entry> memory_;
  std::list<std::string> ages_;  // most recently used first
  WeakPtrFactory<ImageLoader> weakFactory_{this};
};

}  // namespace kit
