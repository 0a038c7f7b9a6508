#include "kit/linux/testing/CameraTestSources.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <memory>

namespace kit::testing {
namespace {

// What the appsrc of pictureSource() pushes; used on its streaming thread only.
struct PictureFeed {
  std::shared_ptr<const Bitmap> bitmap;
  int limit = 0;
  int pushed = 0;
};

constexpr GstClockTime kPictureFrameDuration = GST_SECOND / 10;

void pushPicture(GstAppSrc* src, guint /*length*/, gpointer data) {
  auto* feed = static_cast<PictureFeed*>(data);
  if (feed->limit > 0 && feed->pushed >= feed->limit) {
    gst_app_src_end_of_stream(src);
    return;
  }
  const Bitmap& bitmap = *feed->bitmap;
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bitmap.pixels.size(), nullptr);
  gst_buffer_fill(buffer, 0, bitmap.pixels.data(), bitmap.pixels.size());
  GST_BUFFER_PTS(buffer) = feed->pushed * kPictureFrameDuration;
  GST_BUFFER_DURATION(buffer) = kPictureFrameDuration;
  ++feed->pushed;
  gst_app_src_push_buffer(src, buffer);
}

}  // namespace

GStreamerCamera::Source videoTestSource(int width, int height, CaptureDevicePosition position) {
  const std::string description = "videotestsrc is-live=true ! capsfilter caps=video/x-raw,width=" + std::to_string(width) +
                                   ",height=" + std::to_string(height) + ",framerate=30/1";
  GStreamerCamera::Source source = describedSource(description);
  source.position = position;
  return source;
}

GStreamerCamera::Source pictureSource(const Image& picture, int frames) {
  GStreamerCamera::Source source;
  source.name = "picture";
  std::shared_ptr<const Bitmap> bitmap = picture.sharedBitmap();
  source.makeElement = [bitmap, frames]() -> GstElement* {
    GstElement* element = gst_element_factory_make("appsrc", nullptr);
    if (!element) return nullptr;
    GstAppSrc* src = GST_APP_SRC(element);
    // Cairo's ARGB32 is BGRA in memory here; its stride is the width times four.
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", "width", G_TYPE_INT,
                                        bitmap->width, "height", G_TYPE_INT, bitmap->height, "framerate",
                                        GST_TYPE_FRACTION, 10, 1, nullptr);
    gst_app_src_set_caps(src, caps);
    gst_caps_unref(caps);
    gst_app_src_set_stream_type(src, GST_APP_STREAM_TYPE_STREAM);
    g_object_set(element, "format", GST_FORMAT_TIME, nullptr);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = &pushPicture;
    gst_app_src_set_callbacks(src, &callbacks, new PictureFeed{bitmap, frames, 0},
                              [](gpointer data) { delete static_cast<PictureFeed*>(data); });
    return element;
  };
  return source;
}

GStreamerCamera::Source describedSource(const std::string& description) {
  GStreamerCamera::Source source;
  source.name = description;
  source.makeElement = [description]() -> GstElement* {
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    if (error) {
      ADD_FAILURE() << "cannot make " << description << ": " << error->message;
      g_error_free(error);
    }
    return bin;
  };
  return source;
}

}  // namespace kit::testing
