#include "kit/linux/LinuxImagePickerService.h"

#include "kit/base/MainQueue.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Application.h"
#include "kit/gui/Button.h"
#include "kit/gui/CollectionView.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TableView.h"
#include "kit/services/Camera.h"
#include "kit/services/PhotoLibrary.h"

namespace kit {
namespace {

constexpr char kCancel[] = "取消";

std::unique_ptr<BarButtonItem> cancelItem(const WeakPtr<ImagePickerController>& picker) {
  auto button = std::make_unique<Button>();
  button->setTitle(kCancel, ControlState::kNormal);
  button->setTitleColor(Color::white(), ControlState::kNormal);
  button->setFrame({0, 0, 50, 30});
  button->addAction(ControlEvent::kTouchUpInside, [picker](Control&) {
    if (ImagePickerController* p = picker.get()) p->cancel();
  });
  return std::make_unique<BarButtonItem>(std::move(button));
}

// The camera: its current frame over the screen, "拍照" and "取消" below.
class CameraPage final : public ViewController {
 public:
  explicit CameraPage(WeakPtr<ImagePickerController> picker) : picker_(std::move(picker)) {}

  void viewDidLoad() override {
    const Rect bounds = view()->bounds();
    view()->setBackgroundColor(Color::black());
    constexpr double kBar = 96;
    auto frame = std::make_unique<ImageView>();
    frame->setFrame({0, 0, bounds.width, bounds.height - kBar});
    frame->setContentMode(ContentMode::kScaleAspectFit);
    frameView_ = view()->addSubview(std::move(frame));
    ImagePickerController* picker = picker_.get();
    if (picker && !picker->showsCameraControls()) return;
    auto take = std::make_unique<Button>();
    take->setTitle("拍照", ControlState::kNormal);
    take->setTitleColor(Color::white(), ControlState::kNormal);
    take->setFrame({bounds.width / 2 - 40, bounds.height - kBar + 18, 80, 60});
    // Safe: the button belongs to this page's view tree.
    take->addAction(ControlEvent::kTouchUpInside, [this](Control&) { takePicture(); });
    view()->addSubview(std::move(take));
    auto cancel = std::make_unique<Button>();
    cancel->setTitle(kCancel, ControlState::kNormal);
    cancel->setTitleColor(Color::white(), ControlState::kNormal);
    cancel->setFrame({10, bounds.height - kBar + 18, 60, 60});
    cancel->addAction(ControlEvent::kTouchUpInside, [picker = picker_](Control&) {
      if (ImagePickerController* p = picker.get()) p->cancel();
    });
    view()->addSubview(std::move(cancel));
  }
  void viewWillAppear(bool) override {
    // The camera fills the screen.
    if (ImagePickerController* picker = picker_.get()) {
      picker->setNavigationBarHidden(true);
      Camera::current().selectPosition(picker->cameraDevice() == ImagePickerCameraDevice::kFront
                                           ? CaptureDevicePosition::kFront
                                           : CaptureDevicePosition::kBack);
    }
    frameView_->setImage(Camera::current().currentFrame());
    // A camera that fails as it starts (or failed before) gives no frame
    // ever: the picker reports it rather than stay a black page.
    // Safe: the token and the observation are members of this page.
    cameraFailure_ = NotificationCenter::defaultCenter().addObserver(Camera::kRuntimeErrorNotification,
                                                                     [this](const Notification&) { cameraFailed(); });
    frames_ = Camera::current().observeFrames([this](const Image& frame) { frameView_->setImage(frame); });
    if (!Camera::current().isAvailable()) {
      MainQueue::post([weak = weakFactory_.weakPtr()] {
        if (CameraPage* self = weak.get()) self->cameraFailed();
      });
    }
  }
  void viewDidDisappear(bool) override {
    frames_.reset();
    cameraFailure_.reset();
  }

 private:
  void cameraFailed() {
    if (!frames_) return;  // not showing
    frames_.reset();
    cameraFailure_.reset();
    if (ImagePickerController* picker = picker_.get()) picker->fail("the camera does not start");
  }

  void takePicture() {
    ImagePickerController* picker = picker_.get();
    if (!picker) return;
    ImagePickerInfo info;
    info.originalImage = Camera::current().capturePicture();
    // A camera that has not seen its first frame yet has nothing to take.
    if (!info.originalImage) return;
    picker->finishPicking(std::move(info));
  }

  WeakPtr<ImagePickerController> picker_;
  ImageView* frameView_ = nullptr;
  std::unique_ptr<Camera::FrameObservation> frames_;
  ObserverToken cameraFailure_;
  WeakPtrFactory<CameraPage> weakFactory_{this};  // Last member.
};

// A picture of the grid: grey until its thumbnail comes.
class PictureCell final : public CollectionViewCell {
 public:
  PictureCell() : CollectionViewCell("picture") {
    auto image = std::make_unique<ImageView>();
    image->setFrame(contentView()->bounds());
    image->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
    image->setContentMode(ContentMode::kScaleAspectFill);
    image->setClipsToBounds(true);
    image->setBackgroundColor(Color::fromRGB(0xE6E6E6));
    image_ = contentView()->addSubview(std::move(image));
  }
  ImageView* imageView() const { return image_; }
  const std::shared_ptr<const PhotoAsset>& asset() const { return asset_; }

  void show(std::shared_ptr<const PhotoAsset> asset) {
    asset_ = std::move(asset);
    image_->setImage(Image());
    // The cell may show another picture by the time this one's comes.
    // Known by address only: a waiting caller must not keep the asset (and its library's cache) alive.
    asset_->requestThumbnail([weak = weakFactory_.weakPtr(), asset = asset_.get()](const Image& thumbnail) {
      PictureCell* self = weak.get();
      if (self && self->asset_.get() == asset) self->image_->setImage(thumbnail);
    });
  }

 private:
  ImageView* image_ = nullptr;
  std::shared_ptr<const PhotoAsset> asset_;
  WeakPtrFactory<PictureCell> weakFactory_{this};  // Last member.
};

// One group's pictures, four to a row; a tap chooses one. Without a group,
// the camera's group once the library has delivered it.
std::unique_ptr<BarButtonItem> albumsItem(const WeakPtr<ImagePickerController>& picker) {
  auto button = std::make_unique<Button>();
  button->setTitle("相册", ControlState::kNormal);
  button->setTitleColor(Color::white(), ControlState::kNormal);
  button->setFrame({0, 0, 50, 30});
  button->addAction(ControlEvent::kTouchUpInside, [picker](Control&) {
    if (ImagePickerController* p = picker.get()) p->popViewController(true);
  });
  return std::make_unique<BarButtonItem>(std::move(button));
}

class PicturesPage final : public ViewController, public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  PicturesPage(WeakPtr<ImagePickerController> picker, std::shared_ptr<const PhotoGroup> group)
      : picker_(std::move(picker)), group_(std::move(group)) {}

  void viewDidLoad() override {
    navigationItem().setRightBarButtonItem(cancelItem(picker_));
    // Opened from the album list: the way back to it, so another album can be chosen.
    if (group_) navigationItem().setLeftBarButtonItem(albumsItem(picker_));
    view()->setBackgroundColor(Color::white());
    const Rect bounds = view()->bounds();
    const double top = Application::shared().statusBarHeight() + NavigationBar::kHeight;
    auto grid = std::make_unique<CollectionView>(Rect{0, top, bounds.width, bounds.height - top});
    const double side = (bounds.width - 10) / 4;
    grid->setItemSize({side, side});
    grid->setMinimumInteritemSpacing(2);
    grid->setMinimumLineSpacing(2);
    grid->setSectionInset({2, 2, 2, 2});
    grid->setDataSource(this);
    grid->setCollectionDelegate(this);
    grid_ = view()->addSubview(std::move(grid));
    if (group_) {
      setTitle(group_->name());
      return;
    }
    WeakPtr<PicturesPage> weak = weakFactory_.weakPtr();
    PhotoLibrary::current().enumerateGroups(
        [weak](std::shared_ptr<const PhotoGroup> group) {
          PicturesPage* self = weak.get();
          if (!self || !group || self->group_) return;
          self->group_ = std::move(group);
          self->setTitle(self->group_->name());
          self->grid_->reloadData();
        },
        {});
  }

  int numberOfItems(CollectionView&, int) override { return group_ ? group_->numberOfAssets() : 0; }
  std::unique_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath indexPath) override {
    std::unique_ptr<CollectionViewCell> cell = view.dequeueReusableCell("picture");
    if (!dynamic_cast<PictureCell*>(cell.get())) cell = std::make_unique<PictureCell>();
    static_cast<PictureCell&>(*cell).show(group_->assets()[static_cast<size_t>(indexPath.row)]);
    return cell;
  }
  void didSelectItem(CollectionView&, IndexPath indexPath) override {
    if (!picker_.get() || !group_ || picking_) return;
    const auto& asset = group_->assets()[static_cast<size_t>(indexPath.row)];
    // Read off the main loop; taps meanwhile pick nothing more, and a page
    // left meanwhile hears nothing.
    picking_ = true;
    // Read reduced to what the owner uses: a photo whole may hold more
    // pixels than a picture is allowed, and would come as none.
    const int side = picker_.get()->pictureSide();
    asset->requestReducedImage(side, [weak = weakFactory_.weakPtr(), url = asset->url()](const Image& picture) {
      PicturesPage* self = weak.get();
      if (!self) return;
      self->picking_ = false;
      ImagePickerController* picker = self->picker_.get();
      if (!picker) return;
      ImagePickerInfo info;
      info.originalImage = picture;
      info.referenceURL = url;
      picker->finishPicking(std::move(info));
    });
  }

 private:
  WeakPtr<ImagePickerController> picker_;
  std::shared_ptr<const PhotoGroup> group_;
  CollectionView* grid_ = nullptr;
  bool picking_ = false;  // the chosen picture is being read
  WeakPtrFactory<PicturesPage> weakFactory_{this};  // Last member.
};

// The library's groups; a tap opens one.
class GroupsPage final : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  explicit GroupsPage(WeakPtr<ImagePickerController> picker) : picker_(std::move(picker)) {}

  void viewDidLoad() override {
    setTitle("照片");
    navigationItem().setRightBarButtonItem(cancelItem(picker_));
    view()->setBackgroundColor(Color::white());
    const Rect bounds = view()->bounds();
    const double top = Application::shared().statusBarHeight() + NavigationBar::kHeight;
    auto table = std::make_unique<TableView>(Rect{0, top, bounds.width, bounds.height - top});
    table->setRowHeight(60);
    table->setDataSource(this);
    table->setTableDelegate(this);
    table_ = view()->addSubview(std::move(table));
    auto refused = std::make_unique<Label>();
    refused->setFrame({15, top + 40, bounds.width - 30, 40});
    refused->setTextAlignment(TextAlign::kCenter);
    refused->setText("无法访问照片");
    refused->setHidden(true);
    refused_ = view()->addSubview(std::move(refused));
    WeakPtr<GroupsPage> weak = weakFactory_.weakPtr();
    PhotoLibrary::current().enumerateGroups(
        [weak](std::shared_ptr<const PhotoGroup> group) {
          GroupsPage* self = weak.get();
          if (!self) return;
          if (group) {
            self->groups_.push_back(std::move(group));
          } else {
            self->table_->reloadData();
          }
        },
        [weak] {
          if (GroupsPage* self = weak.get()) self->refused_->setHidden(false);
        });
  }

  int numberOfRows(TableView&, int) override { return static_cast<int>(groups_.size()); }
  std::unique_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
    std::unique_ptr<TableViewCell> cell = table.dequeueReusableCell("group");
    if (!cell) cell = std::make_unique<TableViewCell>(TableViewCellStyle::kDefault, "group");
    const PhotoGroup& group = *groups_[static_cast<size_t>(indexPath.row)];
    cell->textLabel()->setText(group.name() + " (" + std::to_string(group.numberOfAssets()) + ")");
    return cell;
  }
  void didSelectRow(TableView& table, IndexPath indexPath) override {
    table.deselectRow(indexPath, false);
    if (NavigationController* nav = navigationController()) {
      nav->pushViewController(ViewController::create<PicturesPage>(picker_, groups_[static_cast<size_t>(indexPath.row)]),
                              true);
    }
  }

 private:
  WeakPtr<ImagePickerController> picker_;
  std::vector<std::shared_ptr<const PhotoGroup>> groups_;
  TableView* table_ = nullptr;
  Label* refused_ = nullptr;
  WeakPtrFactory<GroupsPage> weakFactory_{this};  // Last member.
};

}  // namespace

bool LinuxImagePickerService::isSourceTypeAvailable(ImagePickerSourceType type) const {
  return type != ImagePickerSourceType::kCamera || Camera::current().isAvailable();
}

std::unique_ptr<ViewController> LinuxImagePickerService::makeRootPage(ImagePickerController& picker) {
  switch (picker.sourceType()) {
    case ImagePickerSourceType::kCamera:
      return ViewController::create<CameraPage>(picker.weakPtr());
    case ImagePickerSourceType::kSavedPhotosAlbum: return ViewController::create<PicturesPage>(picker.weakPtr(), nullptr);
    case ImagePickerSourceType::kPhotoLibrary: return ViewController::create<GroupsPage>(picker.weakPtr());
  }
  return nullptr;
}

}  // namespace kit
