#pragma once

#include <cstdint>
#include <string>

#include "core/model/PXJSONModel.h"

// One violation of one car, as the violation result lists it.
struct PXViolationDetailItem : PXJSONModel {
  std::string rid;
  int32_t time = 0;  // seconds since 1970
  std::string dept;
  std::string address;
  std::string rule;
  std::string rule_str;  // the violated rule in words
  std::string money;     // the fine, as the server writes it
  int32_t point = 0;
  int32_t deal_status = 0;
  int32_t pay_status = 0;

  // Dealt with and paid: shown as "已处理", anything else as "未处理".
  bool isHandled() const { return deal_status != 0 && pay_status != 0; }

 protected:
  const PXFieldTable& fieldTable() const override;
};
