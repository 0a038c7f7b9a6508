#include "core/model/PXUser.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "core/kit/KFExtension.h"
#include "core/kit/QKUTF8.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Text.h"

namespace {

// The first 3 UTF-16 units of the text, never half of a surrogate pair.
std::string firstThreeUnits(std::string_view text) {
  std::u16string units = QKUTF16FromUTF8(text);
  if (units.size() > 3) {
    size_t keep = 3;
    if (units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) --keep;
    units.resize(keep);
  }
  return QKUTF8FromUTF16(units);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) {
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

}  // namespace

const PXFieldTable& PXUser::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXUser>({
      {"uid", &PXUser::user_id},
      {"user_name", &PXUser::user_name},
      {"user_phone", &PXUser::user_phone},
      {"udid", &PXUser::udid},
      {"udid_id", &PXUser::udid_id},
      {"avatar", &PXUser::avatar},
      {"gender", &PXUser::gender},
      {"token", &PXUser::token},
  });
  return table;
}

void PXUser::didReadDictionary(const kit::Value& dictionary) {
  // Only the exactly empty text falls back; a blank id is the server's.
  if (!user_id.empty()) {
    namesUser_ = true;
    return;
  }
  // An id is a whole number of digits, as a number or a text: "12abc", -5,
  // 1.5 or a text of digits past 63 bits name nobody (a text read by its
  // leading digits would sign in as another user).
  const kit::Value* entry = dictionary.isDictionary() ? dictionary.asDictionary().find("user_id") : nullptr;
  std::optional<int64_t> id;
  if (entry && entry->isString()) {
    const std::string& text = entry->asString();
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) && error == std::errc() &&
        end == text.data() + text.size()) {
      id = number;
    }
  } else if (entry && entry->isInt() && entry->intValue() >= 0) {
    id = entry->intValue();
  }
  namesUser_ = id.has_value();
  user_id = std::to_string(id.value_or(0));
}

kit::Value PXUser::toDictionary() const {
  return kit::Value{{"user_id", user_id}, {"user_name", user_name}, {"user_phone", user_phone}, {"udid", udid},
                    {"udid_id", udid_id},  {"avatar", avatar},       {"gender", gender}};
}

std::string PXUser::short_user_name() const { return kit::upperCased(firstThreeUnits(user_name)); }

int PXUser::getLoginStatus() {
  const PXLiteStorage& store = PXLiteStorage::sharedInstance();
  const PXLiteStorage::Text userId = store.user_id();
  if (PXLiteStorage::isEmptyText(store.token()) || PXLiteStorage::isEmptyText(userId)) return 3;
  return userId->starts_with("L") ? 1 : 2;
}

std::string PXUser::shortUserName() {
  return firstThreeUnits(kit::upperCased(PXLiteStorage::sharedInstance().user_name().value_or("")));
}

bool PXUser::isMan() { return PXLiteStorage::sharedInstance().gender() == 1; }

bool PXUser::isValidPhone(std::string_view text) {
  const std::string phone = QKTrimmed(text);
  if (phone.size() != 11 || !allDigits(phone) || phone[0] != '1') return false;
  return phone[1] == '3' || phone[1] == '5' || phone[1] == '7' || phone[1] == '8';
}

bool PXUser::isValidCarNumber(std::string_view text) { return isPlateText(QKTrimmed(text), 5, 6); }

bool PXUser::isPlateText(std::string_view plate, size_t minCharacters, size_t maxCharacters) {
  static constexpr std::string_view kUseCharacters[] = {"学", "挂", "港", "澳", "警", "领", "试"};
  size_t characters = 0;
  for (std::string_view use : kUseCharacters) {
    if (plate.size() > use.size() && plate.ends_with(use)) {
      plate.remove_suffix(use.size());
      characters = 1;
      break;
    }
  }
  characters += plate.size();
  if (characters < minCharacters || characters > maxCharacters) return false;
  for (char c : plate) {
    if (!isDigit(c) && !(c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

bool PXUser::isValidPersonIDNumber(std::string_view text) {
  const std::string number = QKTrimmed(text);
  if (number.size() != 18 || !allDigits(std::string_view(number).substr(0, 17))) return false;
  const char last = number[17];
  if (!isDigit(last) && last != 'x' && last != 'X') return false;
  static constexpr std::array<int, 17> kWeights = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  static constexpr char kCheck[] = "10x98765432";
  int sum = 0;
  for (size_t i = 0; i < kWeights.size(); ++i) sum += kWeights[i] * (number[i] - '0');
  return (last == 'X' ? 'x' : last) == kCheck[sum % 11];
}

std::string PXUser::formatNumber(int32_t number) {
  // Through 64 bits, so the smallest value has a magnitude too.
  const int64_t value = number;
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out = value < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}
