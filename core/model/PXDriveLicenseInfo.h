#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/PXDriveLicenseListItem.h"
#include "core/model/PXDriveLicenseUserInfo.h"
#include "core/model/PXJSONModel.h"
#include "core/net/PXResult.h"
#include "kit/base/Value.h"

// The answer of a licence-points query: the licence and its deductions.
struct PXDriveLicenseInfo : PXJSONModel {
  std::optional<PXDriveLicenseUserInfo> info;  // none: no licence header
  std::vector<PXDriveLicenseListItem> list;    // in the server's order

  static PXRecordClass recordClass();

 protected:
  const PXFieldTable& fieldTable() const override;
};

// The user's saved licence queries, as the server sends them (dictionaries
// with "qid", "name", "left_score", "update_time"). The screens that show or
// change them hold this one list, so a delete on one shows on the others.
using PXDriveLicenseQueryList = std::shared_ptr<std::vector<kit::Value>>;

// A saved query's "qid" as text: a number as its decimal text, blanks
// trimmed; empty when missing.
std::string PXDriveLicenseQueryID(const kit::Value& query);

// Removes the first saved query whose id is `qid`; false when none has it.
bool PXDriveLicenseRemoveQuery(std::vector<kit::Value>& list, const std::string& qid);
