#include "kit/linux/FeedbackdVibrator.h"

#include <gio/gio.h>

#include "kit/base/Log.h"

namespace kit {
namespace {

constexpr char kFeedbackd[] = "org.sigxcpu.Feedback";
constexpr char kFeedbackdPath[] = "/org/sigxcpu/Feedback";
// The event of a new message; feedbackd's profiles give it one short vibration.
constexpr char kVibrationEvent[] = "message-new-instant";

}  // namespace

FeedbackdVibrator::FeedbackdVibrator(std::shared_ptr<DBusConnection> sessionBus, std::string appId)
    : bus_(std::move(sessionBus)), appId_(std::move(appId)) {}

FeedbackdVibrator::~FeedbackdVibrator() = default;

void FeedbackdVibrator::vibrate() {
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  bus_->call(kFeedbackd, kFeedbackdPath, kFeedbackd, "TriggerFeedback",
             g_variant_new("(ssa{sv}i)", appId_.c_str(), kVibrationEvent, &hints, -1), "(u)",
             weakFactory_.bind(&FeedbackdVibrator::didTrigger));
}

void FeedbackdVibrator::didTrigger(DBusConnection::Reply reply) {
  if (reply.ok()) {
    reportedMissing_ = false;
    return;
  }
  if (!reportedMissing_) KIT_LOG(kInfo) << "vibration: no feedbackd (" << reply.errorMessage << ")";
  reportedMissing_ = true;
  KIT_LOG(kInfo) << "vibrate (system sound 4095)";
}

}  // namespace kit
