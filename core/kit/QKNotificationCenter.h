#pragma once

#include <string>

#include "kit/base/NotificationCenter.h"

// The default notification centre of the current AppContext in one line.
// The plain posts deliver at once on the calling thread; the "OnMainThread"
// posts return at once and deliver later on the main loop, also when the
// caller is on the main thread already. An observation lasts as long as its token.
//
//   token_ = QKNotificationCenter::qk_addObserverForName("ID_AUTH_SUCCESS", [this](auto&) {
//   reload(); });
struct QKNotificationCenter {
  static kit::ObserverToken qk_addObserverForName(std::string name,
                                                  kit::NotificationCenter::Handler handler);
  static void qk_removeObserver(kit::ObserverToken& token) { token.reset(); }

  static void qk_postNotification(const kit::Notification& notification);
  static void qk_postNotificationName(const std::string& name, kit::Value object = kit::Value(),
                                      kit::Value userInfo = kit::Value());

  static void qk_postNotificationOnMainThread(kit::Notification notification);
  static void qk_postNotificationNameOnMainThread(std::string name,
                                                  kit::Value object = kit::Value(),
                                                  kit::Value userInfo = kit::Value());
};
