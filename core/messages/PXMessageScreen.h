#pragma once

#include <cstdint>
#include <string>

#include "core/messages/PXPushMessage.h"

// What message routing asks of the feature screens it finds on top of the
// home stack. A feature screen implements the calls that apply to it; the
// others keep their defaults. Main thread only.
class PXMessageScreen {
 public:
  // The screen names routing looks for and opens.
  static constexpr char kTrack[] = "PXTrackViewController";
  static constexpr char kSendInvitation[] = "PXSendInvitationViewController";
  static constexpr char kWalkNight[] = "PXWalkNightViewController";
  static constexpr char kCar[] = "PXCarViewController";
  static constexpr char kIdentityResult[] = "PXIdentityResultViewController";
  static constexpr char kMyIdentityRecognize[] = "PXMyIdentityRecognizeViewController";
  static constexpr char kMessageCategory[] = "PXMessageCategoryViewController";
  static constexpr char kMoveCarAndStatus[] = "PXMoveCarAndStatusViewController";
  static constexpr char kMyDriveLicense[] = "PXMyDriveLicenseViewController";
  static constexpr char kAlarm[] = "PXAlarmViewController";

  // Track screen: its trip as decimal text, and a refresh after a message of that trip.
  virtual std::string moveId() const { return {}; }
  virtual void refreshByPushMessage() {}
  // Identity result screen.
  virtual void setMessageData(const PXPushMessage& /*message*/) {}
  virtual void refreshView() {}
  // Move-car status screen: the request it shows (empty while it shows none),
  // and the opening of that request's conversation.
  virtual std::string moveCarSid() const { return {}; }
  virtual void showMoveCarCommentWhenNoti() {}
  // Walk-night and car trip screens: the server asks for a recording.
  virtual void notifyStartRecord(int64_t /*msgId*/) {}
  // Alarm screen.
  virtual bool isRecording() const { return false; }
  // Message category list.
  virtual void setCategoryMessage(const PXPushMessage& /*message*/) {}
  virtual void refreshData() {}

 protected:
  ~PXMessageScreen() = default;
};
