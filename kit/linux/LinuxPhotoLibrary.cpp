#include "kit/linux/LinuxPhotoLibrary.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libexif/exif-data.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/WorkerQueue.h"
#include "kit/linux/ExifOrientation.h"
#include "kit/linux/PictureFiles.h"

namespace kit {

// Thumbnails by path, valid while the file keeps its time and size, and the
// callers waiting for those being made. Main thread only.
struct LinuxPhotoLibrary::ThumbnailCache {
  struct Entry {
    int64_t modified = 0;
    int64_t size = 0;
    Image thumbnail;
  };
  std::map<std::string, Entry> entries;
  // By path, time and size.
  std::map<std::tuple<std::string, int64_t, int64_t>, std::vector<std::function<void(const Image&)>>> waiting;
};

namespace {

constexpr uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

struct FileStamp {
  int64_t modified = 0;
  int64_t size = 0;
};

FileStamp stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, static_cast<int64_t>(st.st_size)};
}

class FileAsset final : public PhotoAsset {
 public:
  FileAsset(std::string path, FileStamp stamp, std::shared_ptr<LinuxPhotoLibrary::ThumbnailCache> cache)
      : path_(std::move(path)), stamp_(stamp), cache_(std::move(cache)) {}

  std::string url() const override { return LinuxPhotoLibrary::fileUrl(path_); }
  Image thumbnail() const override {
    if (const Image* known = cached()) return *known;
    Image made = LinuxPhotoLibrary::makeThumbnail(path_);
    cache_->entries[path_] = {stamp_.modified, stamp_.size, made};
    return made;
  }
  void requestThumbnail(std::function<void(const Image&)> done) const override {
    if (const Image* known = cached()) {
      done(*known);
      return;
    }
    auto key = std::make_tuple(path_, stamp_.modified, stamp_.size);
    auto& waiting = cache_->waiting[key];
    waiting.push_back(std::move(done));
    if (waiting.size() > 1) return;  // already being made
    WorkerQueue::post([key = std::move(key), cache = cache_]() mutable {
      Image made = LinuxPhotoLibrary::makeThumbnail(std::get<0>(key));
      MainQueue::postFromAnyThread(
          [key = std::move(key), cache = std::move(cache), made = std::move(made)] {
            cache->entries[std::get<0>(key)] = {std::get<1>(key), std::get<2>(key), made};
            auto found = cache->waiting.find(key);
            if (found == cache->waiting.end()) return;
            const std::vector<std::function<void(const Image&)>> callers = std::move(found->second);
            cache->waiting.erase(found);
            for (const auto& caller : callers) caller(made);
          });
    });
  }
  Image fullResolutionImage() const override { return readPictureFile(path_); }
  void requestFullResolutionImage(std::function<void(const Image&)> done) const override {
    requestReducedImage(0, std::move(done));
  }
  void requestReducedImage(int minSide, std::function<void(const Image&)> done) const override {
    WorkerQueue::post([path = path_, minSide, done = std::move(done)]() mutable {
      MainQueue::postFromAnyThread(
          [done = std::move(done), picture = readPictureFile(path, minSide)] { done(picture); });
    });
  }

 private:
  // The thumbnail kept for this file as it is now, or null.
  const Image* cached() const {
    auto it = cache_->entries.find(path_);
    if (it == cache_->entries.end()) return nullptr;
    const LinuxPhotoLibrary::ThumbnailCache::Entry& entry = it->second;
    if (!entry.thumbnail || entry.modified != stamp_.modified || entry.size != stamp_.size) return nullptr;
    return &entry.thumbnail;
  }

  std::string path_;
  FileStamp stamp_;
  std::shared_ptr<LinuxPhotoLibrary::ThumbnailCache> cache_;
};

// The sub-folders of `folder` (hidden ones left out), sorted by name.
std::vector<std::string> subFolders(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    if (isDirectory(joinPath(folder, entry->d_name))) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A JPEG's width and height from its frame header.
std::optional<Size> jpegSize(std::span<const uint8_t> d) {
  size_t at = 2;
  while (at + 4 <= d.size()) {
    if (d[at] != 0xFF) return std::nullopt;
    const uint8_t marker = d[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the end, or the data, before a frame
    const size_t length = static_cast<size_t>(d[at + 2]) << 8 | d[at + 3];
    if (length < 2) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > d.size()) return std::nullopt;
      const int height = d[at + 5] << 8 | d[at + 6];
      const int width = d[at + 7] << 8 | d[at + 8];
      if (width == 0 || height == 0) return std::nullopt;
      return Size{static_cast<double>(width), static_cast<double>(height)};
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// The JPEG's EXIF thumbnail, when it shows the whole picture (its shape within
// a hundredth) with at least `minSide` pixels on its shorter side.
std::optional<Bitmap> exifThumbnail(std::span<const uint8_t> jpeg, int minSide) {
  const std::optional<Size> size = jpegSize(jpeg);
  if (!size || jpeg.size() > std::numeric_limits<unsigned int>::max()) return std::nullopt;
  ExifData* exif = exif_data_new_from_data(jpeg.data(), static_cast<unsigned int>(jpeg.size()));
  if (exif == nullptr) return std::nullopt;
  std::optional<Bitmap> thumbnail;
  if (exif->data != nullptr && exif->size > 0) {
    thumbnail = ImageCodec::decodeJpeg(std::span<const uint8_t>(exif->data, exif->size));
  }
  exif_data_unref(exif);
  if (!thumbnail || std::min(thumbnail->width, thumbnail->height) < minSide) return std::nullopt;
  const double shape = size->width / size->height;
  if (std::abs(static_cast<double>(thumbnail->width) / thumbnail->height - shape) > shape / 100) return std::nullopt;
  return thumbnail;
}

bool isReadableFolder(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  ::closedir(dir);
  return true;
}

}  // namespace

LinuxPhotoLibrary::LinuxPhotoLibrary(std::string folder)
    : folder_(std::move(folder)), thumbnails_(std::make_shared<ThumbnailCache>()) {}

LinuxPhotoLibrary::~LinuxPhotoLibrary() {
  // Thumbnails still being made reach no caller: what the callers hold is let go now.
  thumbnails_->waiting.clear();
  if (watcher_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    watcher_.join();
  }
  if (inotifyFd_ >= 0) ::close(inotifyFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::string LinuxPhotoLibrary::defaultFolder(const std::string& homeFolder) { return joinPath(homeFolder, "Album"); }

std::string LinuxPhotoLibrary::fileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

Image LinuxPhotoLibrary::makeThumbnail(const std::string& path) {
  const std::optional<std::string> bytes = readOutsideFile(path, kPictureFileCap);
  if (!bytes) return {};
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  Image picture;
  ImageOrientation orientation = ImageOrientation::kUp;
  if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    // Only as many pixels as the thumbnail needs: the camera's own small
    // picture when it will do, else a reduced decode.
    std::optional<Bitmap> bitmap = exifThumbnail(data, kThumbnailPixels);
    if (!bitmap) bitmap = ImageCodec::decodeJpeg(data, kThumbnailPixels);
    if (bitmap) picture = Image(std::make_shared<const Bitmap>(std::move(*bitmap)));
    orientation = exifOrientation(data);
  } else if (std::optional<Bitmap> bitmap = ImageCodec::decodePng(data, kThumbnailPixels)) {
    // Read reduced too: a picture too large to decode whole still has one.
    picture = Image(std::make_shared<const Bitmap>(std::move(*bitmap)));
  }
  if (!picture) return {};
  const double width = picture.pixelWidth();
  const double height = picture.pixelHeight();
  const double side = std::min(width, height);
  const Image square = picture.cropped({(width - side) / 2, (height - side) / 2, side, side});
  const double pixels = kThumbnailPixels;
  return square.scaledTo({pixels, pixels}, 1).withOrientation(orientation).upright().withScale(2);
}

bool LinuxPhotoLibrary::prepareFolder() {
  if (!fileExists(folder_) && !makeDirectories(folder_, 0700)) return false;
  if (!isReadableFolder(folder_)) return false;
  startWatching();
  return true;
}

void LinuxPhotoLibrary::enumerateGroups(GroupHandler onGroup, std::function<void()> onFailure) {
  if (!prepareFolder()) {
    MainQueue::post([onFailure = std::move(onFailure)] {
      if (onFailure) onFailure();
    });
    return;
  }
  auto groupOf = [this](std::string name, const std::string& folder) {
    std::vector<std::pair<FileStamp, std::string>> files;
    for (std::string& path : pictureFilesIn(folder)) files.emplace_back(stampOf(path), std::move(path));
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.first.modified < b.first.modified; });
    std::vector<std::shared_ptr<const PhotoAsset>> assets;
    for (auto& [stamp, path] : files) assets.push_back(std::make_shared<FileAsset>(std::move(path), stamp, thumbnails_));
    return std::make_shared<const PhotoGroup>(std::move(name), std::move(assets));
  };
  std::vector<std::shared_ptr<const PhotoGroup>> groups;
  groups.push_back(groupOf(kCameraRollName, folder_));
  for (const std::string& name : subFolders(folder_)) groups.push_back(groupOf(name, joinPath(folder_, name)));
  deliverGroups(std::move(groups), std::move(onGroup));
}

void LinuxPhotoLibrary::requestAccess(std::function<void(bool)> done) {
  MainQueue::post([done = std::move(done), granted = prepareFolder()] {
    if (done) done(granted);
  });
}

void LinuxPhotoLibrary::writeImageToSavedPhotosAlbum(const Image& image,
                                                     std::function<void(const std::string&)> done) {
  std::string url;
  const std::vector<uint8_t> jpeg = image ? image.jpegData(0.9) : std::vector<uint8_t>{};
  if (!jpeg.empty() && prepareFolder()) {
    int number = 1;
    for (const std::string& path : pictureFilesIn(folder_)) {
      int n = 0;
      if (std::sscanf(path.substr(path.rfind('/') + 1).c_str(), "IMG_%d.", &n) == 1) number = std::max(number, n + 1);
    }
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.jpg", number);
    const std::string path = joinPath(folder_, name);
    if (writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()))) {
      url = fileUrl(path);
    } else {
      KIT_LOG(kWarning) << "album: cannot write " << path;
    }
  }
  MainQueue::post([done = std::move(done), url = std::move(url)] {
    if (done) done(url);
  });
}

void LinuxPhotoLibrary::startWatching() {
  if (watcher_.joinable()) return;
  inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (inotifyFd_ < 0 || wakeFd_ < 0) {
    KIT_LOG(kWarning) << "album: cannot watch " << folder_ << " for changes";
    return;
  }
  rootWatch_ = ::inotify_add_watch(inotifyFd_, folder_.c_str(), kWatchMask);
  for (const std::string& name : subFolders(folder_)) {
    ::inotify_add_watch(inotifyFd_, joinPath(folder_, name).c_str(), kWatchMask);
  }
  watcher_ = std::thread([this] { watch(); });
}

// The watcher thread: reads inotify events until woken to stop. Touches only
// the two descriptors, the folder's path and postChanged().
void LinuxPhotoLibrary::watch() {
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    const ssize_t length = ::read(inotifyFd_, buffer, sizeof buffer);
    if (length <= 0) continue;
    bool changed = false;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const std::string name = event->len ? event->name : "";
      if (event->mask & IN_ISDIR) {
        if (name.empty() || name[0] == '.') continue;
        // A new album: its pictures are watched too.
        if (event->wd == rootWatch_ && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
          ::inotify_add_watch(inotifyFd_, joinPath(folder_, name).c_str(), kWatchMask);
        }
        changed = true;
      } else if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        changed = true;
      } else if (isPictureFileName(name) && !(event->mask & IN_CREATE)) {
        // A new file counts once it is written (close) or moved in.
        changed = true;
      }
    }
    if (changed) postChanged();
  }
}

}  // namespace kit
