#pragma once

#include <functional>

#include "core/messages/PXPushMessage.h"

// Where the category list asks whether a message has a screen and opens it.
// The message handler installs its routing here; until then no message can
// be opened and tapping one only marks it read. Main thread only.
struct PXMessageRouting {
  std::function<bool(const PXPushMessage&)> messageCanRead;
  std::function<void(const PXPushMessage&)> realDispatchMessage;

  static PXMessageRouting& current();
  static void install(PXMessageRouting routing);

  bool canRead(const PXPushMessage& message) const { return messageCanRead && messageCanRead(message); }
  void dispatch(const PXPushMessage& message) const {
    if (realDispatchMessage) realDispatchMessage(message);
  }
};
