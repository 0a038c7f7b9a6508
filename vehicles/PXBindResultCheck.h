#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXNotReadyWait.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"

// The wait for the result of a binding that the server is still checking: it
// asks `path` now, and again a second after every "not ready" answer, until
// another answer comes, which it hands to onSuccess or onError, or until
// kLongestWaitSeconds have passed: onError then gets kPXNotReady and
// kStillCheckingText, which tells the person where the outcome will show.
// The check keeps itself (in the application context) until then, so a form
// that the user leaves does not stop it: the form hands it callbacks that do
// what the answer means without the form, and reach the form only through a
// weak pointer. Ended or cancelled, it is destroyed after the current task.
//
// The check is its maker's, the person who pressed for the binding (the
// identity the binding request went as): every ask goes as them, with their
// token, and their outcome is told only to them. When someone else is signed
// in (a sign-out, a lost sign-in, another sign-in) it ends, silently, for
// this run: the binding's state stays on the server, where their car list
// shows it at their next sign-in; a check taken up again then would tell
// them of a form long gone. Main thread only.
//
//   check_ = PXBindResultCheck::start(PXViolationQueryReault::kBindStatusPath, PXParams{{"sid", sid}},
//                                     PXViolationQueryReault::recordClass(), *request.identity(),
//                                     [weak = weakFactory_.weakPtr()](const PXResult& result) { ... },
//                                     [weak = weakFactory_.weakPtr()](int code, const std::string& msg) { ... });
class PXBindResultCheck {
 public:
  static constexpr double kRetrySeconds = 1;
  // A review that takes longer is one the person looks up later; a minute
  // of asks covers the automatic checks.
  static constexpr double kLongestWaitSeconds = 60;
  static constexpr char kStillCheckingText[] = "车辆仍在审核中，请稍后在车辆列表中查看绑定结果";

  using SuccessHandler = std::function<void(const PXResult& result)>;
  using ErrorHandler = std::function<void(int err_no, const std::string& msg)>;

  // Nothing starts (null) when `maker` is not the person signed in now.
  static kit::WeakPtr<PXBindResultCheck> start(std::string path, PXParams params, std::optional<PXRecordClass> clz,
                                               PXGenericRequest::Identity maker, SuccessHandler onSuccess,
                                               ErrorHandler onError);
  // Ends the check now; no callback follows.
  void cancel();

  // How many checks wait for their answer in this context, and how many of
  // them have an ask on the way now (the others wait for their next second).
  static size_t runningCount();
  static size_t askingCount();

  PXBindResultCheck(std::string path, PXParams params, std::optional<PXRecordClass> clz,
                    PXGenericRequest::Identity maker, SuccessHandler onSuccess, ErrorHandler onError);
  ~PXBindResultCheck();
  PXBindResultCheck(const PXBindResultCheck&) = delete;
  PXBindResultCheck& operator=(const PXBindResultCheck&) = delete;

 private:
  void ask();
  void finish();
  // Whether the maker is the person signed in now, with the same sign-in.
  bool makerSignedIn() const;

  std::string path_;
  PXParams params_;
  std::optional<PXRecordClass> clz_;
  PXGenericRequest::Identity maker_;
  SuccessHandler onSuccess_;
  ErrorHandler onError_;
  std::unique_ptr<PXGenericRequest> request_;
  // Safe: the wait is a member of this check.
  PXNotReadyWait wait_{{.interval = kit::seconds(kRetrySeconds), .maxTime = kit::seconds(kLongestWaitSeconds)},
                       [this] { ask(); }};
  kit::ObserverToken personChange_;
  kit::WeakPtrFactory<PXBindResultCheck> weakFactory_{this};  // Last member.
};
