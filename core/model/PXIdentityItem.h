#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/PXJSONModel.h"

// The signed-in user's verified identity, as the server reports it.
struct PXIdentityUserItem : PXJSONModel {
  std::optional<std::string> idcard;
  std::optional<std::string> name;
  std::optional<std::string> phone_number;

 protected:
  const PXFieldTable& fieldTable() const override;
};

// The signed-in user's identity state: real-name status (-1 none, 0 under
// review, 1 verified, 2 refused), the checks left and the allowances.
struct PXIdentityItem : PXJSONModel {
  // The request that answers with this record.
  static constexpr char kStatusPath[] = "user/status/idcard";
  // Shown in place of an allowance that is missing or 0.
  static constexpr int32_t kDefaultAllowance = 3;

  std::optional<std::string> limit_tips;
  int64_t status = 0;
  std::optional<std::string> failure_desc;
  int32_t times = 0;
  std::optional<PXIdentityUserItem> user_info;
  std::optional<double> max_times;
  std::optional<double> verified_max_times;

  // The trial allowance and the daily allowance, as the screens show them.
  int32_t trialAllowance() const { return allowance(max_times); }
  int32_t dailyAllowance() const { return allowance(verified_max_times); }

 protected:
  const PXFieldTable& fieldTable() const override;

 private:
  static int32_t allowance(const std::optional<double>& value);
};
