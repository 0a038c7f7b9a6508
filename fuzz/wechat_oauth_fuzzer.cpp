// Answers of WeChat's OAuth interface, token and profile: any body gives a
// success with the fields read from it, or a failure; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/kit/KFExtension.h"
#include "core/social/PXWechatOpenHandle.h"
#include "kit/base/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  const PXWechatOpenHandle::TokenAnswer token = PXWechatOpenHandle::readTokenAnswer(body);
  if (token.succeeded) {
    // A success names somebody, with texts as the dictionary getters read them.
    if (token.access_token.empty() || token.openid.empty()) std::abort();
    if (trim(token.access_token) != token.access_token || trim(token.openid) != token.openid) std::abort();
    if (!kit::Json::parse(body)) std::abort();
  }

  const PXWechatOpenHandle::ProfileAnswer profile = PXWechatOpenHandle::readProfileAnswer(body);
  using Kind = PXWechatOpenHandle::ProfileAnswer::Kind;
  if (profile.kind == Kind::kProfile) {
    if (!profile.json.isDictionary() || intValueForKey(profile.json, "errcode", 0) != 0) std::abort();
    if (profile.nickname != stringValueForKey(profile.json, "nickname", "")) std::abort();
  } else if (!profile.nickname.empty() || !profile.headimgurl.empty() || profile.sex != 0) {
    std::abort();  // a failure carries nothing read
  }
  return 0;
}
