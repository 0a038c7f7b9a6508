#include "kit/gui/ImageLoader.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <span>
#include <string_view>

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/gui/ImageView.h"

namespace kit {

namespace {

// A stable file name for a URL (FNV-1a, 64 bits). The file starts with the
// URL itself, so two URLs that share a name never hand out each other's picture.
std::string fileNameFor(const std::string& url) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : url) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  char name[24];
  std::snprintf(name, sizeof name, "%016" PRIx64, hash);
  return name;
}

Image decodeBytes(std::string_view bytes) {
  return Image::decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

size_t costOf(const Image& image) {
  return static_cast<size_t>(image.pixelWidth()) * static_cast<size_t>(image.pixelHeight()) * 4;
}

}  // namespace

ImageLoader::ImageLoader() : ImageLoader(joinPath(AppContext::current().sandbox().cachesPath(), "ImageCache")) {}

ImageLoader::ImageLoader(std::string diskCacheFolder, size_t memoryLimitBytes)
    : diskFolder_(std::move(diskCacheFolder)), memoryLimit_(memoryLimitBytes) {}

ImageLoader::~ImageLoader() = default;

ImageLoader& ImageLoader::sharedInstance() { return AppContext::current().singleton<ImageLoader>(); }

std::string ImageLoader::diskCachePath(const std::string& url) const {
  return joinPath(diskFolder_, fileNameFor(url));
}

void ImageLoader::setImageWithURL(ImageView& view, const std::string& url, Image placeholder,
                                  ImageCompletion completion) {
  view.imageTransfer_.reset();
  view.imageURL_ = url;
  if (!url.empty()) {
    ImageCacheType cacheType = ImageCacheType::kNone;
    if (Image cached = cachedImage(url, &cacheType)) {
      view.setImage(cached);
      if (completion) completion(cached, cacheType);
      return;
    }
  }
  view.setImage(std::move(placeholder));
  if (url.empty()) {
    if (completion) completion(Image(), ImageCacheType::kNone);
    return;
  }
  HttpRequest request;
  request.url = url;
  HttpClient::Handlers handlers;
  // Safe: the view owns the transfer, and destroying or replacing it silences
  // the handler; the loader may be gone by then, hence the weak pointer.
  handlers.onFinish = [weak = weakFactory_.weakPtr(), viewPtr = &view, url,
                       completion = std::move(completion)](HttpResponse response) {
    if (ImageLoader* self = weak.get()) self->didFinish(*viewPtr, url, std::move(response), completion);
  };
  view.imageTransfer_ = HttpClient::current().start(std::move(request), std::move(handlers));
}

namespace {

// A URL as logged: without its query, which may carry a sign-in token.
std::string_view loggable(const std::string& url) {
  return std::string_view(url).substr(0, std::min(url.find_first_of("?#"), url.size()));
}

}  // namespace

void ImageLoader::didFinish(ImageView& view, const std::string& url, HttpResponse response,
                            ImageCompletion completion) {
  // The transfer is over; only this handler's own task still holds its state.
  view.imageTransfer_.reset();
  Image image;
  if (!response.succeeded || response.status < 200 || response.status > 299) {
    KIT_LOG(kInfo) << "image: no picture from " << loggable(url) << ": "
                   << (response.succeeded ? "status " + std::to_string(response.status) : response.error);
  } else if (!(image = decodeBytes(response.body))) {
    KIT_LOG(kInfo) << "image: the answer from " << loggable(url) << " is no picture";
  } else {
    storeOnDisk(url, response.body);
    remember(url, image);
    view.setImage(image);
  }
  if (completion) completion(image, ImageCacheType::kNone);
}

Image ImageLoader::cachedImage(const std::string& url, ImageCacheType* cacheType) {
  if (Image image = memoryImage(url)) {
    if (cacheType) *cacheType = ImageCacheType::kMemory;
    return image;
  }
  const std::optional<std::string> file = readFile(diskCachePath(url));
  const std::string header = url + "\n";
  if (!file || file->compare(0, header.size(), header) != 0) return {};
  Image image = decodeBytes(std::string_view(*file).substr(header.size()));
  if (image) {
    remember(url, image);
    if (cacheType) *cacheType = ImageCacheType::kDisk;
  }
  return image;
}

Image ImageLoader::memoryImage(const std::string& url) {
  auto it = memory_.find(url);
  if (it == memory_.end()) return {};
  ages_.splice(ages_.begin(), ages_, it->second.age);
  return it->second.image;
}

void ImageLoader::remember(const std::string& url, const Image& image) {
  const size_t cost = costOf(image);
  if (cost > memoryLimit_) return;
  if (auto it = memory_.find(url); it != memory_.end()) {
    memoryCost_ -= it->second.cost;
    ages_.erase(it->second.age);
    memory_.erase(it);
  }
  while (memoryCost_ + cost > memoryLimit_ && !ages_.empty()) {
    auto oldest = memory_.find(ages_.back());
    memoryCost_ -= oldest->second.cost;
    memory_.erase(oldest);
    ages_.pop_back();
  }
  ages_.push_front(url);
  memory_[url] = Entry{image, cost, ages_.begin()};
  memoryCost_ += cost;
}

void ImageLoader::storeOnDisk(const std::string& url, const std::string& bytes) {
  // A cache that cannot be written only costs a download next time.
  if (!makeDirectories(diskFolder_) || !writeFileAtomically(diskCachePath(url), url + "\n" + bytes)) {
    KIT_LOG(kWarning) << "image: cannot keep the picture of " << loggable(url) << " in " << diskFolder_;
  }
}

void ImageLoader::clearMemoryCache() {
  memory_.clear();
  ages_.clear();
  memoryCost_ = 0;
}

}  // namespace kit
