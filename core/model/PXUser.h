#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/PXJSONModel.h"

// The user as the server gives it (the answer of every sign-in road and the
// row of user lists), and the validators every form runs before it sends.
// The record is never stored: the sign-in completion copies it into the
// settings store, and the class operations describe the stored user.
//
// Reading: "uid" fills user_id; when that leaves the id exactly empty, the
// reply's "user_id" is taken as a whole number, written in full ("0" without
// one). A key the reply lacks keeps the initial value: the empty text,
// gender 1, no token.
struct PXUser : PXJSONModel {
  std::string user_id;
  std::string user_name;
  std::string user_phone;
  std::string udid;
  std::string udid_id;
  std::string avatar;  // picture address
  int32_t gender = 1;  // 1: male, 2: female
  std::optional<std::string> token;

  // Seven entries: "user_id" (not "uid"), the five other texts and "gender";
  // never the token.
  kit::Value toDictionary() const override;

  // Whether the reply named the user: a non-empty "uid", or a "user_id" that
  // reads as a number. The "0" put in for a reply without either names nobody.
  bool namesUser() const { return namesUser_; }

  // The name cut to its first 3 UTF-16 units, then upper-cased.
  std::string short_user_name() const;
  bool is_man() const { return gender == 1; }

  // The signed-in user from the settings store: 3 when the stored token or
  // user id is blank, else 1 for a user id beginning with "L", else 2.
  static int getLoginStatus();
  // The stored name upper-cased, then cut to its first 3 UTF-16 units: for
  // "ßab" this gives "SSA" where the record's form gives "SSAB".
  static std::string shortUserName();
  static bool isMan();

  // Each trims white space and line ends first; the whole rest must match.
  // 11 digits beginning 13, 15, 17 or 18.
  static bool isValidPhone(std::string_view text);
  // A plate without its province character: 5 or 6 digits and capital letters.
  // The last may be the character of the plate's use (see isPlateText).
  static bool isValidCarNumber(std::string_view text);
  // Whether `plate` (already trimmed) is `minCharacters` to `maxCharacters`
  // characters, each a digit or a capital letter, except that the last may be
  // the character some plates end in for their use: 学 (a driving school's
  // car), 挂 (a trailer), 港 and 澳 (a car that crosses to Hong Kong or
  // Macao), 警 (police), 领 (a consulate) or 试 (a car on test).
  static bool isPlateText(std::string_view plate, size_t minCharacters, size_t maxCharacters);
  // 18 characters, 17 digits and a check character ("x" or "X" for 10) that
  // matches their ISO 7064 MOD 11-2 sum.
  static bool isValidPersonIDNumber(std::string_view text);

  // The decimal text with "," between groups of three digits ("-1,234").
  static std::string formatNumber(int32_t number);

 protected:
  const PXFieldTable& fieldTable() const override;
  void didReadDictionary(const kit::Value& dictionary) override;

 private:
  bool namesUser_ = false;
};
