#include "kit/services/PhotoLibrary.h"

#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"

namespace kit {
namespace {

// What a machine without a configured library has: no pictures.
class EmptyPhotoLibrary final : public PhotoLibrary {
 public:
  void enumerateGroups(GroupHandler onGroup, std::function<void()>) override { deliverGroups({}, std::move(onGroup)); }
  void requestAccess(std::function<void(bool)> done) override {
    MainQueue::post([done = std::move(done)] { done(true); });
  }
  void writeImageToSavedPhotosAlbum(const Image&, std::function<void(const std::string&)> done) override {
    MainQueue::post([done = std::move(done)] { done(""); });
  }
};

}  // namespace

PhotoAsset::~PhotoAsset() = default;
PhotoLibrary::~PhotoLibrary() = default;

PhotoLibrary& PhotoLibrary::current() { return AppContext::current().singleton<PhotoLibrary, EmptyPhotoLibrary>(); }

PhotoLibrary& PhotoLibrary::install(std::unique_ptr<PhotoLibrary> library) {
  return AppContext::current().setSingleton<PhotoLibrary>(std::move(library));
}

void PhotoLibrary::postChanged() {
  if (changePending_->exchange(true)) return;
  // The notification centre belongs to the context that is current on the
  // main thread when the task runs.
  MainQueue::postFromAnyThread([pending = changePending_] {
    pending->store(false);
    if (AppContext* context = AppContext::currentOrNull()) {
      context->notificationCenter().post(std::string(kChangedNotification));
    }
  });
}

void PhotoLibrary::deliverGroups(std::vector<std::shared_ptr<const PhotoGroup>> groups, GroupHandler onGroup) {
  auto handler = std::make_shared<GroupHandler>(std::move(onGroup));
  for (auto& group : groups) {
    MainQueue::post([handler, group = std::move(group)] { (*handler)(group); });
  }
  MainQueue::post([handler] { (*handler)(nullptr); });
}

}  // namespace kit
