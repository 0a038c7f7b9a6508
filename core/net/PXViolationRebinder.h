#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/model/PXViolationListItem.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"

// A bound car's violation summary, binding the car for violation queries
// again when the server answers that the binding is gone (6040): the car is
// bound by its plate and the last four characters of its engine number, the
// new binding's state is read once, and the summary is asked again, at most
// three times in a row. Each screen keeps its own reactions through the
// callbacks; a callback left empty does nothing. Main thread only; destroying
// the object cancels whatever it has asked.
class PXViolationRebinder : public PXRequestDelegate {
 public:
  // The user's bound cars, whose entries a rebinding reads.
  static constexpr char kCarListPath[] = "v2/car/mycars";
  static constexpr int kBindingGone = 6040;
  static constexpr int kMaxRebinds = 3;
  // A "vio_id" of -1 means the car has no violation binding.
  static constexpr int64_t kNoBinding = -1;

  PXViolationRebinder() = default;
  PXViolationRebinder(const PXViolationRebinder&) = delete;
  PXViolationRebinder& operator=(const PXViolationRebinder&) = delete;

  // The car's violation id: its "vio_id" as a whole number; none when missing,
  // not an integer, or -1.
  static std::optional<int64_t> violationID(const kit::Value& car);

  // Asks the summary of `vioID` for `car` (a kCarListPath entry whose
  // "car_no" and "engine_no" a rebinding uses). Whatever was pending ends,
  // and the rebind count with it.
  void requestViolation(const kit::Value& car, int64_t vioID);
  // Ends whatever is pending. The rebind count stays: it counts lost
  // bindings in a row, across requests, so that a user who asks again after
  // each failed rebinding still reaches the give-up message.
  void cancel();
  bool isPending() const;
  // Rebindings made since the last summary, the last give-up, the last stop
  // or the last request that cut a rebinding short.
  int rebindCount() const { return rebindCount_; }

  std::function<void(const PXViolationListItem&)> onViolation;
  // The summary succeeded but carried no usable record (no "data", null, a list...).
  std::function<void()> onViolationWithoutRecord;
  // The summary failed with anything but a lost binding.
  std::function<void(int err_no, const std::string& msg)> onViolationError;
  // The binding was lost again after three rebindings in a row.
  std::function<void()> onRebindsExhausted;
  // A rebinding could not go on: no plate or an engine number under four
  // characters, a binding answer without "sid", a state without a usable "vio_id".
  std::function<void()> onRebindStopped;
  // The binding or its state request failed.
  std::function<void(int err_no, const std::string& msg)> onRebindError;

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

 private:
  void sendViolationRequest();
  void requestVioBind();
  void requestBindStatus(const std::string& sid);
  void stop();

  kit::Value car_;
  int64_t vioID_ = kNoBinding;
  int rebindCount_ = 0;
  std::unique_ptr<PXGenericRequest> violationRequest_;
  std::unique_ptr<PXGenericRequest> vioBindRequest_;
  std::unique_ptr<PXGenericRequest> vioBindStateRequest_;
  kit::WeakPtrFactory<PXViolationRebinder> weakFactory_{this};  // Last member.
};
