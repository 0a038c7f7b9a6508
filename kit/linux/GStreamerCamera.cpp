#include "kit/linux/GStreamerCamera.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <sys/utsname.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/SharedLibrary.h"
#include "kit/base/WeakPtr.h"
#include "kit/base/WorkerQueue.h"

namespace kit {
namespace {

// GStreamer is opened on the first use of a camera, not at start-up: with
// its plugins' helpers it is some ten libraries that a run without the
// camera has no use for. These are the functions the camera calls.
#define KIT_GST_FUNCTIONS(X) \
  X(core, object_unref) \
  X(core, object_ref_sink) \
  X(core, object_ref) \
  X(core, element_set_state) \
  X(core, element_factory_make) \
  X(core, device_create_element) \
  X(core, structure_get_string) \
  X(core, structure_free) \
  X(core, sample_get_caps) \
  X(core, sample_get_buffer) \
  X(core, pipeline_new) \
  X(core, pipeline_get_bus) \
  X(core, message_parse_error) \
  X(core, init_check) \
  X(core, element_link_many) \
  X(core, element_get_factory) \
  X(core, device_monitor_stop) \
  X(core, device_monitor_start) \
  X(core, device_monitor_new) \
  X(core, device_monitor_get_devices) \
  X(core, device_monitor_add_filter) \
  X(core, device_get_properties) \
  X(core, device_get_display_name) \
  X(core, caps_from_string) \
  X(core, bus_set_sync_handler) \
  X(core, bin_add_many) \
  X(core, mini_object_unref) \
  X(app, app_sink_set_max_buffers) \
  X(app, app_sink_set_drop) \
  X(app, app_sink_set_caps) \
  X(app, app_sink_set_callbacks) \
  X(app, app_sink_pull_sample) \
  X(video, video_info_from_caps) \
  X(video, video_frame_map) \
  X(video, video_frame_unmap)

struct Gst {
  bool loaded = false;
  std::string error;
#define KIT_GST_MEMBER(library, name) decltype(&::gst_##name) name = nullptr;
  KIT_GST_FUNCTIONS(KIT_GST_MEMBER)
#undef KIT_GST_MEMBER
};

const Gst& gst() {
  static const Gst library = [] {
    SharedLibrary core("libgstreamer-1.0.so.0");
    SharedLibrary app("libgstapp-1.0.so.0");
    SharedLibrary video("libgstvideo-1.0.so.0");
    Gst found;
#define KIT_GST_FIND(library, name) library.find("gst_" #name, found.name);
    KIT_GST_FUNCTIONS(KIT_GST_FIND)
#undef KIT_GST_FIND
    for (const SharedLibrary* opened : {&core, &app, &video}) {
      if (!opened->isOpen()) {
        Gst missing;
        missing.error = opened->error();
        return missing;
      }
    }
    found.loaded = true;
    return found;
  }();
  return library;
}

// The format of the frames: cairo's ARGB32 in memory on a little-endian machine.
constexpr char kFrameCaps[] = "video/x-raw,format=BGRA";

std::string takeErrorMessage(GError* error) {
  std::string message = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

// Where GStreamer keeps its plugin registry: as its environment says, else
// in the user's cache, named after the machine's processor.
std::string registryPath() {
  for (const char* variable : {"GST_REGISTRY_1_0", "GST_REGISTRY"}) {
    if (const char* path = g_getenv(variable); path && *path) return path;
  }
  struct utsname machine {};
  const std::string processor = ::uname(&machine) == 0 ? machine.machine : "x86_64";
  return joinPath(joinPath(g_get_user_cache_dir(), "gstreamer-1.0"), "registry." + processor + ".bin");
}

// Where a device says it faces, when it says so (PipeWire passes on what the
// camera stack knows of the device).
std::optional<CaptureDevicePosition> devicePosition(GstDevice* device) {
  GstStructure* properties = gst().device_get_properties(device);
  if (!properties) return std::nullopt;
  std::optional<CaptureDevicePosition> position;
  for (const char* key : {"api.libcamera.location", "camera.location", "device.location"}) {
    const char* value = gst().structure_get_string(properties, key);
    if (!value) continue;
    if (std::strcmp(value, "front") == 0) position = CaptureDevicePosition::kFront;
    if (std::strcmp(value, "back") == 0) position = CaptureDevicePosition::kBack;
    if (position) break;
  }
  gst().structure_free(properties);
  return position;
}

// The element factory a device makes its source with ("pipewiresrc", "v4l2src").
std::string sourceFactoryName(GstDevice* device) {
  GstElement* element = gst().device_create_element(device, nullptr);
  if (!element) return {};
  gst().object_ref_sink(element);
  GstElementFactory* factory = gst().element_get_factory(element);
  std::string name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE_CAST(factory)) : "";
  gst().object_unref(element);
  return name;
}

// A copy of a sample's picture as a bitmap (null when it is not a frame of kFrameCaps).
Image imageOfSample(GstSample* sample) {
  GstCaps* caps = gst().sample_get_caps(sample);
  GstBuffer* buffer = gst().sample_get_buffer(sample);
  GstVideoInfo info;
  if (!caps || !buffer || !gst().video_info_from_caps(&info, caps) ||
      GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRA) {
    return {};
  }
  GstVideoFrame frame;
  if (!gst().video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return {};
  const int width = GST_VIDEO_FRAME_WIDTH(&frame);
  const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
  const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  auto bitmap = std::make_shared<Bitmap>(width, height);
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = bitmap->pixels.data() + static_cast<size_t>(y) * bitmap->stride;
    std::memcpy(out, data + static_cast<size_t>(y) * stride, row);
    // A camera's frames are opaque; the converter may leave the alpha byte as
    // the source had it.
    for (size_t x = 3; x < row; x += 4) out[x] = 0xFF;
  }
  gst().video_frame_unmap(&frame);
  return Image(std::move(bitmap));
}

}  // namespace

// One run of the pipeline. The streaming thread writes `latest` and `posted`;
// the main thread owns the rest and destroys the stream only after the
// pipeline has stopped, so the callbacks never outlive it.
struct GStreamerCamera::Stream : std::enable_shared_from_this<Stream> {
  WeakPtr<GStreamerCamera> camera;
  GstElement* pipeline = nullptr;

  std::mutex mutex;
  Image latest;         // the newest frame
  bool posted = false;  // a task carrying `latest` is on its way to the main loop
  bool failed = false;  // a failure is on its way; later ones say nothing new

  ~Stream() {
    if (!pipeline) return;
    gst().element_set_state(pipeline, GST_STATE_NULL);
    gst().object_unref(pipeline);
  }

  static GstFlowReturn onNewSample(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<Stream*>(data);
    GstSample* sample = gst().app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    Image frame = imageOfSample(sample);
    gst().mini_object_unref(GST_MINI_OBJECT_CAST(sample));
    if (!frame) return GST_FLOW_OK;
    bool post = false;
    {
      std::lock_guard lock(self->mutex);
      self->latest = std::move(frame);
      post = !std::exchange(self->posted, true);
    }
    if (post) {
      MainQueue::postFromAnyThread([weak = self->weak_from_this()] {
        auto stream = weak.lock();
        if (!stream) return;
        if (GStreamerCamera* owner = stream->camera.get()) owner->didReceiveFrame(stream);
      });
    }
    return GST_FLOW_OK;
  }

  // No one pops the bus: every message is handled here and dropped, which
  // leaves it to this handler to release.
  static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<Stream*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gchar* debug = nullptr;
      gst().message_parse_error(message, &error, &debug);
      g_free(debug);
      self->reportFailure(takeErrorMessage(error));
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
      // A camera does not end its stream; one that does is gone.
      self->reportFailure("the camera's stream ended");
    }
    gst().mini_object_unref(GST_MINI_OBJECT_CAST(message));
    return GST_BUS_DROP;
  }

  // Any thread.
  void reportFailure(const std::string& reason) {
    {
      std::lock_guard lock(mutex);
      if (std::exchange(failed, true)) return;
    }
    MainQueue::postFromAnyThread([weak = weak_from_this(), reason] {
      auto stream = weak.lock();
      if (!stream) return;
      if (GStreamerCamera* owner = stream->camera.get()) owner->didFail(stream, reason);
    });
  }
};

bool GStreamerCamera::initialize(std::string* error) {
  static std::mutex mutex;
  static bool done = false;
  static bool ok = false;
  static std::string reason;
  std::lock_guard lock(mutex);
  if (!done) {
    // GStreamer opens its registry to read it, and opening a pipe waits for a
    // writer: a registry that is not a file keeps GStreamer from starting.
    const std::string registry = registryPath();
    if (fileExists(registry) && !isRegularFile(registry)) {
      if (error) *error = "its registry " + registry + " is not a regular file";
      return false;
    }
    done = true;
    if (!gst().loaded) {
      reason = gst().error;
    } else {
      GError* gerror = nullptr;
      ok = gst().init_check(nullptr, nullptr, &gerror);
      if (!ok) reason = takeErrorMessage(gerror);
    }
  }
  if (!ok && error) *error = reason;
  return ok;
}

std::vector<GStreamerCamera::Source> GStreamerCamera::machineSources() {
  std::string error;
  if (!initialize(&error)) {
    KIT_LOG(kWarning) << "camera: GStreamer does not start: " << error;
    return {};
  }
  GstDeviceMonitor* monitor = gst().device_monitor_new();
  gst().device_monitor_add_filter(monitor, "Video/Source", nullptr);
  std::vector<Source> pipewire;
  std::vector<Source> others;
  std::vector<std::optional<CaptureDevicePosition>> pipewirePositions;
  std::vector<std::optional<CaptureDevicePosition>> otherPositions;
  if (gst().device_monitor_start(monitor)) {
    GList* devices = gst().device_monitor_get_devices(monitor);
    for (GList* item = devices; item; item = item->next) {
      auto* device = GST_DEVICE_CAST(item->data);
      const std::string factory = sourceFactoryName(device);
      if (factory.empty()) continue;
      gchar* displayName = gst().device_get_display_name(device);
      Source source;
      source.name = std::string(displayName ? displayName : "camera") + " (" + factory + ")";
      g_free(displayName);
      std::shared_ptr<GstDevice> held(GST_DEVICE_CAST(gst().object_ref(device)), [](GstDevice* d) { gst().object_unref(d); });
      source.makeElement = [held] { return gst().device_create_element(held.get(), nullptr); };
      const bool isPipeWire = factory == "pipewiresrc";
      (isPipeWire ? pipewirePositions : otherPositions).push_back(devicePosition(device));
      (isPipeWire ? pipewire : others).push_back(std::move(source));
    }
    g_list_free_full(devices, gst().object_unref);
    gst().device_monitor_stop(monitor);
  }
  gst().object_unref(monitor);
  // PipeWire shares the camera with other programs; the device itself only
  // when PipeWire offers none.
  const bool usePipeWire = !pipewire.empty();
  std::vector<Source> sources = std::move(usePipeWire ? pipewire : others);
  const auto& positions = usePipeWire ? pipewirePositions : otherPositions;
  bool haveBack = false;
  bool haveFront = false;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (!positions[i]) continue;
    sources[i].position = *positions[i];
    (*positions[i] == CaptureDevicePosition::kFront ? haveFront : haveBack) = true;
  }
  // Devices that do not say where they face: the first free position, back
  // before front; further ones face nowhere in particular.
  for (size_t i = 0; i < sources.size(); ++i) {
    if (positions[i]) continue;
    if (!haveBack) {
      sources[i].position = CaptureDevicePosition::kBack;
      haveBack = true;
    } else if (!haveFront) {
      sources[i].position = CaptureDevicePosition::kFront;
      haveFront = true;
    } else {
      sources[i].position = CaptureDevicePosition::kUnspecified;
    }
  }
  for (const Source& source : sources) KIT_LOG(kInfo) << "camera: found " << source.name;
  return sources;
}

GStreamerCamera::GStreamerCamera(std::vector<Source> sources) : sources_(std::move(sources)) {
  selectBackCamera();
  weakSelf_ = weakFactory_.weakPtr();
}

GStreamerCamera::GStreamerCamera(Probing, std::function<std::vector<Source>()> probe)
    : probing_(true), probe_(std::move(probe)) {
  weakSelf_ = weakFactory_.weakPtr();
}

std::unique_ptr<GStreamerCamera> GStreamerCamera::probingOnFirstUse(std::function<std::vector<Source>()> probe) {
  return std::unique_ptr<GStreamerCamera>(new GStreamerCamera(Probing{}, std::move(probe)));
}

GStreamerCamera::~GStreamerCamera() { stop(); }

void GStreamerCamera::startUp() const {
  std::function<std::vector<Source>()> probe;
  {
    std::lock_guard lock(mutex_);
    if (std::exchange(startingUp_, true)) return;
    probe = std::move(probe_);
    probe_ = nullptr;
  }
  // A thread of its own that nothing joins: a start-up that never ends (a
  // device provider that hangs) must not hold up the worker queue or the
  // app's exit. It touches nothing of this camera; the answer goes to the
  // main loop, where it is dropped if the camera is gone.
  std::thread([probe = std::move(probe), done = bindToMainQueue(weakSelf_, &GStreamerCamera::didStartUp)] {
    std::string error;
    const bool started = initialize(&error);
    std::optional<std::vector<Source>> found;
    if (started && probe) found = probe();
    done(started, error, found);
  }).detach();
}

bool GStreamerCamera::isStartedUp() const {
  std::lock_guard lock(mutex_);
  return startedUp_;
}

void GStreamerCamera::didStartUp(bool started, const std::string& error,
                                 const std::optional<std::vector<Source>>& found) {
  {
    std::lock_guard lock(mutex_);
    startedUp_ = true;
    if (probing_) {
      sources_ = found.value_or(std::vector<Source>{});
      selectBackCamera();
    }
  }
  if (!started) {
    KIT_LOG(kWarning) << "camera: GStreamer does not start: " << error;
    failed_ = true;
    // Someone who is waiting for frames hears that none will come.
    if (isStreaming()) NotificationCenter::defaultCenter().postOnMainThread(kRuntimeErrorNotification);
    return;
  }
  if (isStreaming()) start();
}

void GStreamerCamera::selectBackCamera() {
  for (size_t i = 0; i < sources_.size(); ++i) {
    if (sources_[i].position == CaptureDevicePosition::kBack) {
      selected_ = i;
      return;
    }
  }
}

bool GStreamerCamera::isAvailable() const {
  startUp();
  std::lock_guard lock(mutex_);
  if (probing_ && !startedUp_) return false;
  return !sources_.empty() && !failed_;
}

std::vector<CaptureDevicePosition> GStreamerCamera::positions() const {
  startUp();
  std::lock_guard lock(mutex_);
  std::vector<CaptureDevicePosition> positions;
  for (const Source& source : sources_) positions.push_back(source.position);
  return positions;
}

std::string GStreamerCamera::sourceName() const {
  std::lock_guard lock(mutex_);
  return sources_.empty() ? std::string() : sources_[selected_].name;
}

void GStreamerCamera::selectPosition(CaptureDevicePosition position) {
  {
    std::lock_guard lock(mutex_);
    size_t i = 0;
    while (i < sources_.size() && sources_[i].position != position) ++i;
    if (i == sources_.size() || i == selected_) return;
    selected_ = i;
  }
  if (stream_) {
    stop();
    start();
  }
}

Image GStreamerCamera::capturePicture() {
  if (!stream_) return {};
  std::lock_guard lock(stream_->mutex);
  return stream_->latest;
}

void GStreamerCamera::askForAccess(std::function<void(bool)> answer) {
  // The system answers on a thread of its own.
  WorkerQueue::post([answer = std::move(answer)] { answer(true); });
}

void GStreamerCamera::startStreaming() { start(); }

void GStreamerCamera::stopStreaming() { stop(); }

void GStreamerCamera::start() {
  if (stream_ || !isAvailable()) return;
  // Frames asked for during the start-up begin when it is over.
  if (!isStartedUp()) return;
  Source source;
  {
    std::lock_guard lock(mutex_);
    source = sources_[selected_];
  }
  auto stream = std::make_shared<Stream>();
  stream->camera = weakFactory_.weakPtr();
  stream_ = stream;

  GstElement* element = source.makeElement ? source.makeElement() : nullptr;
  if (!element) {
    didFail(stream, "no source element for " + source.name);
    return;
  }
  GstElement* convert = gst().element_factory_make("videoconvert", nullptr);
  GstElement* sink = gst().element_factory_make("appsink", nullptr);
  stream->pipeline = gst().pipeline_new("camera");
  gst().object_ref_sink(stream->pipeline);
  if (!convert || !sink) {
    for (GstElement* e : {element, convert, sink}) {
      if (e) gst().object_unref(gst().object_ref_sink(e));
    }
    didFail(stream, "GStreamer lacks videoconvert or appsink");
    return;
  }
  gst().bin_add_many(GST_BIN_CAST(stream->pipeline), element, convert, sink, nullptr);

  GstCaps* caps = gst().caps_from_string(kFrameCaps);
  gst().app_sink_set_caps(GST_APP_SINK_CAST(sink), caps);
  gst().mini_object_unref(GST_MINI_OBJECT_CAST(caps));
  // The sink holds no frames back: the one it has is replaced by a newer one.
  gst().app_sink_set_max_buffers(GST_APP_SINK_CAST(sink), 1);
  gst().app_sink_set_drop(GST_APP_SINK_CAST(sink), TRUE);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Stream::onNewSample;
  gst().app_sink_set_callbacks(GST_APP_SINK_CAST(sink), &callbacks, stream.get(), nullptr);
  GstBus* bus = gst().pipeline_get_bus(GST_PIPELINE_CAST(stream->pipeline));
  gst().bus_set_sync_handler(bus, &Stream::onBusMessage, stream.get(), nullptr);
  gst().object_unref(bus);

  if (!gst().element_link_many(element, convert, sink, nullptr)) {
    didFail(stream, source.name + " gives no picture the camera can use");
    return;
  }
  if (gst().element_set_state(stream->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    didFail(stream, source.name + " does not start");
    return;
  }
  KIT_LOG(kInfo) << "camera: streaming from " << source.name;
}

void GStreamerCamera::stop() {
  // Destroying the stream stops the pipeline and waits for its threads; the
  // tasks they posted find the stream gone.
  stream_.reset();
}

void GStreamerCamera::didReceiveFrame(const std::shared_ptr<Stream>& stream) {
  if (stream != stream_) return;
  {
    std::lock_guard lock(stream->mutex);
    frame_ = stream->latest;
    stream->posted = false;
  }
  deliverFrame(frame_);
}

void GStreamerCamera::didFail(const std::shared_ptr<Stream>& stream, const std::string& reason) {
  if (stream != stream_) return;
  KIT_LOG(kWarning) << "camera: unavailable: " << reason;
  failed_ = true;
  frame_ = {};
  stop();
  // Later, so that a capture session that is starting the camera now hears it.
  NotificationCenter::defaultCenter().postOnMainThread(kRuntimeErrorNotification);
}

}  // namespace kit
