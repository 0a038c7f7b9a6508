#include "core/kit/PXImageUploadData.h"

PXImageUploadData::Encoder PXImageUploadData::Encoder::standard() {
  return {[](const kit::Image& image, double quality) { return image.jpegData(quality); },
          [](const kit::Image& image) { return image.pngData(); }};
}

std::vector<uint8_t> PXImageUploadData::encode(const kit::Image& image) { return encode(image, Encoder::standard()); }

std::vector<uint8_t> PXImageUploadData::encode(const kit::Image& image, const Encoder& encoder) {
  // The best quality only tells whether this picture can be a JPEG at all.
  if (encoder.jpeg(image, 1.0).empty()) return encoder.png(image);
  // Whole tenths: stepping a double by 0.1 would end on a quality of almost 0.
  int tenths = kFirstTenths;
  std::vector<uint8_t> data = encoder.jpeg(image, tenths / 10.0);
  while (data.size() > kMaxBytes && tenths > kLastTenths) {
    --tenths;
    data = encoder.jpeg(image, tenths / 10.0);
  }
  return data;
}
