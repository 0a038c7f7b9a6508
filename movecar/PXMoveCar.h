#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/PXJSONModel.h"
#include "movecar/PXMoveCarRecordShift.h"

// The user's move-car state (kPath): the allowance of free
// requests and the latest request. The move-car container and its two pages
// share one such record.
struct PXMoveCar : PXJSONModel {
  // Set by the client, never read: no limit applies.
  static constexpr int32_t kUnlimitedTimes = -1;
  // Where the state is asked for.
  static constexpr char kPath[] = "user/status/shift";

  bool attest_status = false;  // the user has a verified car, so no limit applies
  int32_t times = 0;           // free requests left to a user without a verified car; 0: none
  std::string limit_tips;      // the form's add-car title while attest_status is false
  std::string tips;            // a notice under the form's fields when not empty
  std::optional<PXMoveCarRecordShift> last;  // none before the user's first request

 protected:
  const PXFieldTable& fieldTable() const override;
};
