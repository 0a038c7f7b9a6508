#pragma once

#include <functional>
#include <string>
#include <utility>

// Whether an alarm a person raised is still owed: the server has not
// answered it yet (its first attempt on its way, sent again, or kept for its
// raiser's next sign-in). The alarm's owner, in a feature folder, says how to
// tell when it is made; screens of other folders ask, as the sign-out warns
// of it. One per AppContext; main thread only.
//
//   PXOwedAlarms::sharedInstance().setCheck([](const std::string& uid) { return ...; });
//   if (PXOwedAlarms::sharedInstance().anyOf(uid)) ... warn ...
class PXOwedAlarms {
 public:
  using Check = std::function<bool(const std::string& uid)>;

  static PXOwedAlarms& sharedInstance();

  void setCheck(Check check) { check_ = std::move(check); }
  // False for an empty uid, and while no owner has said how to tell.
  bool anyOf(const std::string& uid) const { return !uid.empty() && check_ && check_(uid); }

 private:
  Check check_;
};
