#pragma once

#include "core/net/PXResult.h"

// Where every road into the application ends (phone sign-in, social
// sign-in, profile registration, phone binding): the user of the success
// answer goes into the settings store, which is flushed; "USER_ID_CHANGE" is
// posted when the stored user id changed (before home exists); then a new
// home stack becomes the window's root.
//
// An answer that would not leave the user signed in (no user record, no
// user id or a blank one, a blank token) changes nothing: the toast says "登陆失败" and
// the caller's screen stays, so no user id is paired with an earlier user's
// token and home never opens without a sign-in. Main thread only.
struct PXSignInCompletion {
  static constexpr char kFailedText[] = "登陆失败";
  enum class Avatar { kStore, kKeep };  // registration keeps the stored avatar

  // True when the user is signed in and home was opened.
  static bool complete(const PXResult& result, Avatar avatar = Avatar::kStore);
};
