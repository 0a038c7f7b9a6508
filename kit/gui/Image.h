#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kit {

// Pixels in cairo's ARGB32 layout: premultiplied alpha, one native-endian
// 32-bit word per pixel, rows `stride` bytes apart. Immutable once shared.
struct Bitmap {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<uint8_t> pixels;

  Bitmap() = default;
  Bitmap(int w, int h);  // transparent
  uint32_t pixel(int x, int y) const;  // premultiplied ARGB word
  void setPixel(int x, int y, uint32_t argb);
  // Straight (not premultiplied) colour of a pixel as 0xAARRGGBB.
  uint32_t straightPixel(int x, int y) const;
};

enum class ImageOrientation { kUp, kDown, kLeft, kRight, kUpMirrored, kDownMirrored, kLeftMirrored, kRightMirrored };
enum class BlendMode { kNormal, kPlusLighter, kSourceAtop, kSourceIn, kCopy, kClear };
enum class ImageResizingMode { kTile, kStretch };

// An immutable picture: shared pixels plus a scale (pixels per point), an
// orientation and, for resizable images, cap insets. Copies share pixels, so
// copying is cheap and `isSameObject` tells whether two images are one
// object. A default-constructed image is null. Any thread.
class Image {
 public:
  Image() = default;
  explicit Image(std::shared_ptr<const Bitmap> bitmap, double scale = 1,
                 ImageOrientation orientation = ImageOrientation::kUp);

  // A colour-filled image of `size` points at `scale`.
  static Image filled(Size size, Color color, double scale = 1);
  // PNG or JPEG bytes (null when they are neither or are damaged).
  static Image decode(std::span<const uint8_t> bytes, double scale = 1);
  // A PNG or JPEG file; the scale comes from an "@2x"/"@3x" suffix of the name.
  static Image fromFile(const std::string& path);
  // A named picture of the bundle's images folder (see ImageLibrary).
  static Image named(const std::string& name);

  bool isNull() const { return !bitmap_; }
  explicit operator bool() const { return !isNull(); }
  bool isSameObject(const Image& other) const { return bitmap_ == other.bitmap_ && scale_ == other.scale_ &&
                                                        orientation_ == other.orientation_ &&
                                                        capInsets_ == other.capInsets_; }

  // In points, orientation applied.
  Size size() const;
  double scale() const { return scale_; }
  ImageOrientation orientation() const { return orientation_; }
  int pixelWidth() const { return bitmap_ ? bitmap_->width : 0; }
  int pixelHeight() const { return bitmap_ ? bitmap_->height : 0; }
  const Bitmap* bitmap() const { return bitmap_.get(); }
  std::shared_ptr<const Bitmap> sharedBitmap() const { return bitmap_; }

  // Resizable images draw their caps at their size and stretch the middle.
  Image resizable(EdgeInsets capInsets, ImageResizingMode mode = ImageResizingMode::kStretch) const;
  Image stretchable(double leftCapWidth, double topCapHeight) const;
  const EdgeInsets& capInsets() const { return capInsets_; }
  bool isResizable() const { return resizable_; }
  Image withScale(double scale) const;
  Image withOrientation(ImageOrientation orientation) const;

  // Drawn into `size` points at `scale` (bilinear), upright.
  Image scaledTo(Size size, double scale = 1) const;
  // `rect` in points (times the scale in pixels) of the stored bitmap; keeps scale and orientation.
  Image cropped(Rect rect) const;
  // The picture redrawn upright (orientation kUp), same scale.
  Image upright() const;
  // The image drawn, then covered with `color` in `mode` (kSourceAtop keeps the image's alpha,
  // kSourceIn keeps only the colour shaped by the alpha).
  Image tinted(Color color, BlendMode mode = BlendMode::kSourceAtop) const;
  // A box blur of `radius` pixels, three passes (close to a gaussian).
  Image blurred(int radius) const;

  std::vector<uint8_t> pngData() const;
  // quality 0..1.
  std::vector<uint8_t> jpegData(double quality) const;

  // A cairo surface over the pixels (read only; the caller destroys it).
  cairo_surface_t* newSurface() const;

 private:
  std::shared_ptr<const Bitmap> bitmap_;
  double scale_ = 1;
  ImageOrientation orientation_ = ImageOrientation::kUp;
  EdgeInsets capInsets_;
  bool resizable_ = false;
  ImageResizingMode resizingMode_ = ImageResizingMode::kStretch;
};

// A bitmap of a cairo image surface (copied).
std::shared_ptr<Bitmap> bitmapFromSurface(cairo_surface_t* surface);

namespace ImageCodec {
// What the last decode on the calling thread cost beyond its answer: the most
// its PNG reader held at once besides the pixels, the bytes of pixels it took
// and the scans of a JPEG it read. For tests and benchmarks.
struct DecodeStats {
  size_t workingPeak = 0;
  size_t pixelBytes = 0;
  int scans = 0;
};
DecodeStats lastDecodeStatsForTesting();

// The pixel size a PNG or JPEG says it has, read from its header alone (no
// pixel is decoded); nullopt when the bytes are neither.
std::optional<std::pair<int, int>> pixelSize(std::span<const uint8_t> bytes);
// With `minSide` > 0 the picture is decoded reduced (by 1/2, 1/4 or 1/8) as
// far as its shorter side stays at least `minSide` pixels, its rows read one
// at a time into the reduced picture: one too large to decode whole may come
// within bounds that way. Damaged data, and data too short for the picture
// their header claims, give nullopt before any pixel memory is taken.
std::optional<Bitmap> decodePng(std::span<const uint8_t> bytes, int minSide = 0);
std::optional<Bitmap> decodeJpeg(std::span<const uint8_t> bytes, int minSide = 0);
std::vector<uint8_t> encodePng(const Bitmap& bitmap);
std::vector<uint8_t> encodeJpeg(const Bitmap& bitmap, int quality /*1..100*/);
}  // namespace ImageCodec

}  // namespace kit
