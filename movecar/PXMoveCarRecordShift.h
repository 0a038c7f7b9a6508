#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/PXJSONModel.h"

// One move-car request as the client sees it: its id, the plate it names, its
// status and, once the owner has answered, the announced arrival.
struct PXMoveCarRecordShift : PXJSONModel {
  // How the client groups the status codes.
  enum class Phase {
    kContacting,  // 0, 2, 12
    kNoContact,   // 1, 22: `desc` says why
    kAnswered,    // 3: the owner announced an arrival
    kUrged,       // 4, 14
    kDone,        // 5: the car was moved
    kClosed,      // 15
    kTimedOut,    // 25: no result 30 minutes after the request was made
    kOther,       // any other value
  };
  static Phase phaseOf(int64_t status);

  std::string sid;     // sent back as "sid" in every later request about it
  std::string car_no;  // the plate of the blocking car
  std::optional<int64_t> status;
  std::string desc;  // the server's sentence for the current status
  std::optional<int64_t> estimated_time;   // seconds left until the announced arrival
  std::optional<int64_t> estimated_total;  // the announced total in seconds

 protected:
  const PXFieldTable& fieldTable() const override;
};
