#pragma once

#include <cstdint>
#include <string>

#include "core/model/PXJSONModel.h"

// The user record as the server gives it; "uid" fills user_id.
struct PXUser : PXJSONModel {
  std::string user_id;
  std::string user_name;
  std::string user_phone;
  std::string avatar;  // picture address
  int64_t gender = 0;  // 1: male

  // This record's name upper-cased and cut to its first 3 characters.
  std::string short_user_name() const;
  bool is_man() const { return gender == 1; }

  // The signed-in user from the settings store: 3 when the stored user id or
  // token is empty, else 1 for a user id beginning with "L", else 2.
  static int getLoginStatus();
  // The stored name upper-cased and cut to its first 3 characters.
  static std::string shortUserName();
  static bool isMan();

 protected:
  const PXFieldTable& fieldTable() const override;
};
