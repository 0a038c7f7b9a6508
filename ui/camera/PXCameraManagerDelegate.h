#pragma once

#include <string>

#include "kit/gui/Image.h"
#include "kit/services/ImagePickerController.h"

// What the camera picker service tells its owner. All optional; held weakly.
class PXCameraManagerDelegate {
 public:
  // The finished picture: upright, longer side at most 960 pixels.
  virtual void returnImage(const kit::Image& /*image*/) {}
  // The same picture with the picker's result.
  virtual void returnImageWithInfo(const kit::Image& /*image*/, const kit::ImagePickerInfo& /*info*/) {}
  // The picker could not be shown: one of the service's fixed texts.
  virtual void returnError(const std::string& /*error*/) {}
  virtual void cancelCamera() {}

 protected:
  ~PXCameraManagerDelegate() = default;
};
