#pragma once

#include <string>

#include "kit/gui/Image.h"
#include "kit/linux/GStreamerCamera.h"

namespace kit::testing {

// Camera sources for tests of the GStreamer camera: the same pipeline as on
// the machine with a test element where the device would be.

// GStreamer's test picture, `width` x `height`, live at 30 frames a second.
GStreamerCamera::Source videoTestSource(int width, int height,
                                        CaptureDevicePosition position = CaptureDevicePosition::kBack);
// A camera that sees `picture`, 10 frames a second (through appsrc); with
// `frames` > 0 its stream ends after that many, as an unplugged camera's does.
GStreamerCamera::Source pictureSource(const Image& picture, int frames = 0);
// A source made from a GStreamer launch line ("v4l2src device=/dev/none").
GStreamerCamera::Source describedSource(const std::string& description);

}  // namespace kit::testing
