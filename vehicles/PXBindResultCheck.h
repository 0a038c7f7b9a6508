#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXNotReadyWait.h"
#include "kit/base/WeakPtr.h"

// The wait for the result of a binding that the server is still checking: it
// asks `path` now, and again a second after every "not ready" answer, with no
// limit, until another answer comes, which it hands to onSuccess or onError.
// The check keeps itself (in the application context) until then, so a form
// that the user leaves does not stop it: the form hands it callbacks that do
// what the answer means without the form, and reach the form only through a
// weak pointer. Ended or cancelled, it is destroyed after the current task.
// Main thread only.
//
//   check_ = PXBindResultCheck::start(PXViolationQueryReault::kBindStatusPath, PXParams{{"sid", sid}},
//                                     PXViolationQueryReault::recordClass(),
//                                     [weak = weakFactory_.weakPtr()](const PXResult& result) { ... },
//                                     [weak = weakFactory_.weakPtr()](int code, const std::string& msg) { ... });
class PXBindResultCheck {
 public:
  static constexpr double kRetrySeconds = 1;

  using SuccessHandler = std::function<void(const PXResult& result)>;
  using ErrorHandler = std::function<void(int err_no, const std::string& msg)>;

  static kit::WeakPtr<PXBindResultCheck> start(std::string path, PXParams params, std::optional<PXRecordClass> clz,
                                               SuccessHandler onSuccess, ErrorHandler onError);
  // Ends the check now; no callback follows.
  void cancel();

  // How many checks wait for their answer in this context, and how many of
  // them have an ask on the way now (the others wait for their next second).
  static size_t runningCount();
  static size_t askingCount();

  PXBindResultCheck(std::string path, PXParams params, std::optional<PXRecordClass> clz, SuccessHandler onSuccess,
                    ErrorHandler onError);
  ~PXBindResultCheck();
  PXBindResultCheck(const PXBindResultCheck&) = delete;
  PXBindResultCheck& operator=(const PXBindResultCheck&) = delete;

 private:
  void ask();
  void finish();

  std::string path_;
  PXParams params_;
  std::optional<PXRecordClass> clz_;
  SuccessHandler onSuccess_;
  ErrorHandler onError_;
  std::unique_ptr<PXGenericRequest> request_;
  // Safe: the wait is a member of this check.
  PXNotReadyWait wait_{{.interval = kit::seconds(kRetrySeconds)}, [this] { ask(); }};
  kit::WeakPtrFactory<PXBindResultCheck> weakFactory_{this};  // Last member.
};
