#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/Timer.h"
#include "kit/gui/Image.h"
#include "kit/gui/View.h"

namespace kit {

class ImageLoad;

// Where a delivered picture came from: the network, or one of the caches.
enum class ImageCacheType { kNone, kDisk, kMemory };

// Told once per load, on the main loop, what the load delivered: the picture,
// or a null image when none arrived (a failed transfer, an error status, a body
// that is no picture, an empty URL), and where it came from (kNone: fetched or
// nothing). A load that was dropped (the view got another URL or was
// destroyed) tells nothing.
using ImageCompletion = std::function<void(const Image& image, ImageCacheType cacheType)>;

// Shows an image by its content mode, or cycles through animation images.
// Takes no touches unless enabled.
class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(Image image);
  ~ImageView() override;

  const Image& image() const { return image_; }
  // Shows `image` in place of any picture loading from a URL: that load is
  // dropped (a reused cell never shows the picture of its last use).
  void setImage(Image image);
  const Image& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(Image image) { highlightedImage_ = std::move(image); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  void setAnimationImages(std::vector<Image> images) { animationImages_ = std::move(images); }
  const std::vector<Image>& animationImages() const { return animationImages_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_.isRunning(); }
  // The picture on screen now (an animation frame while animating).
  const Image& displayedImage() const;

  // Shows the picture at `url` through the shared ImageLoader, `placeholder`
  // until it arrives, decoded for the view's size at the time (set the frame
  // and the content mode first); `completion` hears what the load delivered (see
  // ImageCompletion). A later load or the view's end drops this one.
  void setImageWithURL(const std::string& url, Image placeholder = {}, ImageCompletion completion = {});
  // The URL of the latest load, empty when none or when an image was set since.
  const std::string& imageURL() const { return imageURL_; }
  // Whether that load is still waiting for its picture.
  bool isLoadingImage() const { return imageLoad_ != nullptr; }

  Size sizeThatFits(Size size) const override;
  void draw(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  friend class ImageLoader;

  // Shows `image`, keeping the load (the loader's placeholder and picture).
  void showImage(Image image);

  Image image_;
  Image highlightedImage_;
  bool highlighted_ = false;
  std::vector<Image> animationImages_;
  double animationDuration_ = 0;
  size_t frame_ = 0;
  RepeatingTimer timer_;
  std::string imageURL_;
  std::unique_ptr<ImageLoad> imageLoad_;
};

// Where an image of `imageSize` goes in `bounds` under `mode`.
Rect imageRectForContentMode(ContentMode mode, Size imageSize, Rect bounds);

}  // namespace kit
