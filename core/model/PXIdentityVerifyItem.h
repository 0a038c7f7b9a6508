#pragma once

#include <cstdint>
#include <string>

#include "core/model/PXJSONModel.h"

// One identity-check request; its dictionary form, with the user id of the
// person who applied beside it, is the row of table app_identity_result.
struct PXIdentityVerifyItem : PXJSONModel {
  std::string sid;
  std::string name;
  std::string id_number;
  int32_t status = 0;

 protected:
  const PXFieldTable& fieldTable() const override;
};
