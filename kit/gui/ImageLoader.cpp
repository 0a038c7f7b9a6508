#include "kit/gui/ImageLoader.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Screen.h"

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

size_t costOf(const Image& image) {
  return static_cast<size_t>(image.pixelWidth()) * static_cast<size_t>(image.pixelHeight()) * 4;
}

// A URL as logged: without its query, which may carry a sign-in token.
std::string_view loggable(const std::string& url) {
  return std::string_view(url).substr(0, std::min(url.find_first_of("?#"), url.size()));
}

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The decoder for the bytes' format, reading the picture reduced as far as
// its shorter side keeps `minSide` pixels.
std::optional<Bitmap> decodeFormat(std::span<const uint8_t> bytes, int minSide) {
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
    return ImageCodec::decodePng(bytes, minSide);
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return ImageCodec::decodeJpeg(bytes, minSide);
  }
  return std::nullopt;
}

// The picture in `bytes` at no more pixels than `pixels` shows (filling both
// sides with `cover`, else fitting inside), never enlarged, its size in points
// that of the whole picture. Null when it is no picture or the load was dropped.
Image decodeToShow(std::span<const uint8_t> bytes, Size pixels, bool cover, const std::atomic<bool>& cancelled) {
  const std::optional<std::pair<int, int>> whole = ImageCodec::pixelSize(bytes);
  if (!whole || whole->first <= 0 || whole->second <= 0) return {};
  const double width = whole->first, height = whole->second;
  const double across = pixels.width / width, down = pixels.height / height;
  double factor = std::min(1.0, cover ? std::max(across, down) : std::min(across, down));
  // A panorama filling a small view would keep its whole length: no more
  // than four views' worth of pixels.
  factor = std::min(factor, std::sqrt(4 * pixels.width * pixels.height / (width * height)));
  const int minSide = std::max(1, static_cast<int>(std::ceil(std::min(width, height) * factor)));
  if (cancelled || WorkerQueue::isCancelled()) return {};
  std::optional<Bitmap> bitmap = decodeFormat(bytes, minSide);
  if (!bitmap || cancelled || WorkerQueue::isCancelled()) return {};
  const Size shown{std::max(1.0, std::round(width * factor)), std::max(1.0, std::round(height * factor))};
  Image image(std::make_shared<const Bitmap>(std::move(*bitmap)));
  if (image.pixelWidth() > shown.width || image.pixelHeight() > shown.height) image = image.scaledTo(shown, 1);
  if (!image) return {};
  return image.withScale(image.pixelWidth() / width);
}

// The bytes the disk cache keeps for `url`, when the file is there and is that URL's.
std::optional<std::string> readCached(const std::string& path, const std::string& url) {
  if (!fileExists(path)) return std::nullopt;
  std::optional<std::string> file = readOutsideFile(path, kPictureFileCap);
  const std::string header = url + "\n";
  if (!file || file->compare(0, header.size(), header) != 0) return std::nullopt;
  file->erase(0, header.size());
  return file;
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

std::string ImageLoader::Wanted::key() const {
  char size[64];
  std::snprintf(size, sizeof size, "\n%.0fx%.0f%s", pixels.width, pixels.height, cover ? " cover" : "");
  return url + size;
}

void ImageLoader::setImageWithURL(ImageView& view, const std::string& url, Image placeholder,
                                  ImageCompletion completion) {
  view.imageLoad_.reset();
  view.imageURL_ = url;
  if (url.empty()) {
    view.showImage(std::move(placeholder));
    if (completion) completion(Image(), ImageCacheType::kNone);
    return;
  }
  // The pixels the view shows the picture at. A view not laid out yet, or
  // one that shows the picture at its own size, shows it no larger than the screen.
  const Screen& screen = Screen::main();
  const ContentMode mode = view.contentMode();
  const bool cover = mode == ContentMode::kScaleAspectFill || mode == ContentMode::kScaleToFill ||
                     mode == ContentMode::kRedraw;
  Size points = view.bounds().size();
  if ((!cover && mode != ContentMode::kScaleAspectFit) || points.width <= 0 || points.height <= 0) {
    points = screen.bounds().size();
  }
  const Wanted wanted{url,
                      {std::max(1.0, std::ceil(points.width * screen.scale())),
                       std::max(1.0, std::ceil(points.height * screen.scale()))},
                      cover};
  if (Image cached = memoryImage(wanted.key())) {
    view.showImage(cached);
    if (completion) completion(cached, ImageCacheType::kMemory);
    return;
  }
  view.showImage(std::move(placeholder));
  if (showsRefused(url)) {
    if (completion) completion(Image(), ImageCacheType::kNone);
    return;
  }
  auto load = std::make_unique<ImageLoad>();
  // Safe: the view owns the load, and the reply is dropped with it; the
  // loader may be gone by then, hence its weak pointer.
  auto done = bindToMainQueue(load->weakFactory.weakPtr(),
                              [weak = weakFactory_.weakPtr(), viewPtr = &view, wanted,
                               completion = std::move(completion)](const Image& image) {
                                if (ImageLoader* self = weak.get()) self->didReadDisk(*viewPtr, wanted, image, completion);
                              });
  WorkerQueue::post([path = diskCachePath(url), wanted, cancelled = load->cancelled, hook = decodeHook_,
                     done = std::move(done)] {
    Image image;
    if (!*cancelled && !WorkerQueue::isCancelled()) {
      if (const std::optional<std::string> bytes = readCached(path, wanted.url)) {
        if (hook) hook();
        image = decodeToShow(bytesOf(*bytes), wanted.pixels, wanted.cover, *cancelled);
      }
    }
    done(image);
  });
  view.imageLoad_ = std::move(load);
}

void ImageLoader::didReadDisk(ImageView& view, const Wanted& wanted, const Image& image,
                              ImageCompletion completion) {
  if (image) {
    view.imageLoad_.reset();
    remember(wanted.key(), image);
    view.showImage(image);
    if (completion) completion(image, ImageCacheType::kDisk);
    return;
  }
  HttpRequest request;
  request.url = wanted.url;
  request.maxBodyBytes = kMaxPictureBytes;
  HttpClient::Handlers handlers;
  // Safe: the view's load owns the transfer, and destroying or replacing it
  // silences the handler; the loader may be gone by then, hence the weak pointer.
  handlers.onFinish = [weak = weakFactory_.weakPtr(), viewPtr = &view, wanted,
                       completion = std::move(completion)](HttpResponse response) {
    if (ImageLoader* self = weak.get()) self->didFinish(*viewPtr, wanted, std::move(response), completion);
  };
  view.imageLoad_->transfer = HttpClient::current().start(std::move(request), std::move(handlers));
}

void ImageLoader::didFinish(ImageView& view, const Wanted& wanted, HttpResponse response,
                            ImageCompletion completion) {
  // The transfer is over; only this handler's own task still holds its state.
  ImageLoad& load = *view.imageLoad_;
  load.transfer.reset();
  if (!response.succeeded || response.status < 200 || response.status > 299) {
    KIT_LOG(kInfo) << "image: no picture from " << loggable(wanted.url) << ": "
                   << (response.succeeded ? "status " + std::to_string(response.status) : response.error);
    // Fetching it again would cost the same bytes for the same end; a failed
    // transfer or an error status may go better next time.
    if (!response.succeeded && response.error == kHttpTooLargeError) refuse(wanted.url);
    view.imageLoad_.reset();
    if (completion) completion(Image(), ImageCacheType::kNone);
    return;
  }
  auto done = bindToMainQueue(load.weakFactory.weakPtr(),
                              [weak = weakFactory_.weakPtr(), viewPtr = &view, wanted,
                               completion = std::move(completion)](const Image& image) {
                                if (ImageLoader* self = weak.get()) self->didDecode(*viewPtr, wanted, image, completion);
                              });
  WorkerQueue::post([folder = diskFolder_, path = diskCachePath(wanted.url), wanted, body = std::move(response.body),
                     cancelled = load.cancelled, hook = decodeHook_, done = std::move(done)] {
    if (*cancelled || WorkerQueue::isCancelled()) return;
    if (hook) hook();
    const Image image = decodeToShow(bytesOf(body), wanted.pixels, wanted.cover, *cancelled);
    // Kept only when it is a picture. A cache that cannot be written only
    // costs a download next time.
    if (image && (!makeDirectories(folder) || !writeFileAtomically(path, wanted.url + "\n" + body))) {
      KIT_LOG(kWarning) << "image: cannot keep the picture of " << loggable(wanted.url) << " in " << folder;
    }
    done(image);
  });
}

void ImageLoader::didDecode(ImageView& view, const Wanted& wanted, const Image& image, ImageCompletion completion) {
  view.imageLoad_.reset();
  if (image) {
    remember(wanted.key(), image);
    view.showImage(image);
  } else {
    KIT_LOG(kInfo) << "image: the answer from " << loggable(wanted.url) << " is no picture";
    refuse(wanted.url);
  }
  if (completion) completion(image, ImageCacheType::kNone);
}

void ImageLoader::refuse(const std::string& url) {
  // A URL longer than the whole memory is not kept (it would push out every other).
  if (showsRefused(url) || url.size() > kRefusalBytes) return;
  while (!refusedOrder_.empty() &&
         (refusedOrder_.size() >= kRefusalLimit || refusedBytes_ + url.size() > kRefusalBytes)) {
    refusedBytes_ -= refusedOrder_.back().size();
    refused_.erase(refusedOrder_.back());
    refusedOrder_.pop_back();
  }
  refusedOrder_.push_front(url);
  refused_.emplace(refusedOrder_.front(), refusedOrder_.begin());
  refusedBytes_ += url.size();
}

bool ImageLoader::showsRefused(const std::string& url) {
  const auto it = refused_.find(url);
  if (it == refused_.end()) return false;
  refusedOrder_.splice(refusedOrder_.begin(), refusedOrder_, it->second);
  return true;
}

Image ImageLoader::memoryImage(const std::string& key) {
  auto it = memory_.find(key);
  if (it == memory_.end()) return {};
  ages_.splice(ages_.begin(), ages_, it->second.age);
  return it->second.image;
}

void ImageLoader::remember(const std::string& key, const Image& image) {
  const size_t cost = costOf(image);
  if (cost > memoryLimit_) return;
  if (auto it = memory_.find(key); it != memory_.end()) {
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
  ages_.push_front(key);
  memory_[key] = Entry{image, cost, ages_.begin()};
  memoryCost_ += cost;
}

void ImageLoader::clearMemoryCache() {
  memory_.clear();
  ages_.clear();
  memoryCost_ = 0;
}

}  // namespace kit
