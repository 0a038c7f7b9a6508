#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/gui/Image.h"
#include "kit/services/PhotoLibrary.h"

// A picture chosen for a clue: its library address (empty for a camera
// picture), a thumbnail for the clue form's buttons, and the picture for
// upload, its longer side at most 960. Items are shared between the album
// photo picker and its caller.
struct PXPhotoItem {
  std::string photoUrl;
  kit::Image thumbnail;
  kit::Image defaultImage;

  // The item of a library picture (null for null): its address and
  // thumbnail at once, its picture for upload once the library has read it
  // away from the main loop, reduced as far as the upload allows (null when
  // it cannot be read); `loaded` then hears of it on the main loop (it
  // is called even when the asker has gone: bind it weakly).
  static std::shared_ptr<PXPhotoItem> parseItemWithAsset(const std::shared_ptr<const kit::PhotoAsset>& asset,
                                                         std::function<void(PXPhotoItem& item)> loaded);
  // The size a picture of `size` is uploaded at: its own when no side is
  // above 960, else scaled so that the longer side is 960 (not rounded).
  static kit::Size uploadSize(kit::Size size);
  // `image` redrawn upright at scale 1 at its upload size.
  static kit::Image uploadImage(const kit::Image& image);
  // Whether this item is the library picture `asset`.
  bool isAsset(const kit::PhotoAsset& asset) const { return !photoUrl.empty() && photoUrl == asset.url(); }
};
