#pragma once

#include <cstdint>
#include <string>

// What the last sign-in and the last profile request on one platform
// returned. In memory only; answers overwrite its fields one by one and
// nothing clears it, so a handle keeps them for the whole process.
struct PXSNSUserInfo {
  std::string openID;       // the platform's id of the signed-in person
  std::string accessToken;  // never logged
  std::string unionid;      // WeChat only
  int32_t gender = 0;       // 1 male, 2 female; WeChat also 0 (not said)
  std::string avatarImageUrl;
  std::string nickName;
};
