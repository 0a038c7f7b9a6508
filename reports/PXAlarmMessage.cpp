#include "reports/PXAlarmMessage.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/location/PXUserLocInfo.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/services/Location.h"

namespace {

constexpr char kMale[] = "男";
constexpr char kFemale[] = "女";
// Latitude and longitude side by side, as a template may write them.
constexpr std::string_view kCoordinatePairs[] = {
    "{lat},{lng}", "{lat}，{lng}", "{lat}, {lng}", "{lat} {lng}", "{lat}/{lng}", "{lat}、{lng}",
    "{lng},{lat}", "{lng}，{lat}", "{lng}, {lat}", "{lng} {lat}", "{lng}/{lat}", "{lng}、{lat}",
};
// The place as templates bring it in; without a place name the phrase goes.
constexpr std::string_view kPlacePhrases[] = {"在{loc_name}附近", "在{loc_name}", "位于{loc_name}", "于{loc_name}"};
// The gender as templates bring it in; an unknown one goes with its brackets.
constexpr std::string_view kGenderPhrases[] = {"({gender})", "（{gender}）"};

// A place name is a name: one without a letter or an ideograph (blanks,
// digits and signs alone, such as a pair of coordinates) names no place.
bool namesAPlace(const std::string& place) {
  for (unsigned char c : place) {
    if (c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  }
  return false;
}

}  // namespace

PXAlarmMessage::Facts PXAlarmMessage::currentFacts() {
  const PXLiteStorage& store = PXLiteStorage::sharedInstance();
  PXMoveContext& context = PXMoveContext::sharedInstance();
  Facts facts;
  facts.number = store.alarm_sms_number();
  facts.text = store.alarm_sms_text();
  facts.text2 = store.alarm_sms_text2();
  facts.userName = store.user_name();
  facts.gender = store.gender();
  // The police are told where the phone is now: a position an earlier run
  // saved, or an old fix, would send them where it was.
  facts.position = context.recentPosition();
  if (facts.position && namesAPlace(facts.position->loc_name)) facts.placeName = facts.position->loc_name;
  if (const std::optional<kit::Location> fix = context.recentFix()) facts.location = fix->coordinate;
  return facts;
}

std::string PXAlarmMessage::recipient(const Facts& facts) {
  return PXLiteStorage::isEmptyText(facts.number) ? kDefaultNumber : *facts.number;
}

std::string PXAlarmMessage::body(const Facts& facts) {
  if (facts.placeName.empty() && !facts.location && PXLiteStorage::isEmptyText(facts.userName)) {
    return PXLiteStorage::isEmptyText(facts.text2) ? kDefaultText : *facts.text2;
  }
  if (PXLiteStorage::isEmptyText(facts.text)) return kDefaultText;
  std::vector<std::pair<std::string_view, std::string>> values;
  if (facts.placeName.empty()) {
    for (std::string_view phrase : kPlacePhrases) values.emplace_back(phrase, "");
  }
  values.emplace_back("{loc_name}", facts.placeName);
  if (facts.location) {
    values.emplace_back("{lat}", decimalText(facts.location->latitude));
    values.emplace_back("{lng}", decimalText(facts.location->longitude));
  } else {
    // Without a fix the police must not be sent a position: the text says it
    // is unknown, once for a coordinate pair as templates write it.
    for (std::string_view pair : kCoordinatePairs) values.emplace_back(pair, kUnknownPosition);
    values.emplace_back("{lat}", kUnknownPosition);
    values.emplace_back("{lng}", kUnknownPosition);
  }
  values.emplace_back("{user_name}", facts.userName.value_or(""));
  if (facts.gender == 1 || facts.gender == 2) {
    values.emplace_back("{gender}", facts.gender == 1 ? kMale : kFemale);
  } else {
    // A gender nobody gave (none stored, or a platform's "not said") is not
    // guessed for the police.
    for (std::string_view phrase : kGenderPhrases) values.emplace_back(phrase, "");
    values.emplace_back("{gender}", "");
  }
  return fillTemplate(*facts.text, values);
}

std::string PXAlarmMessage::fillTemplate(
    std::string_view templateText,
    const std::vector<std::pair<std::string_view, std::string>>& values) {
  std::string filled;
  filled.reserve(templateText.size());
  size_t position = 0;
  while (position < templateText.size()) {
    const std::string_view rest = templateText.substr(position);
    const std::pair<std::string_view, std::string>* match = nullptr;
    for (const auto& value : values) {
      if (!value.first.empty() && rest.starts_with(value.first)) {
        match = &value;
        break;
      }
    }
    if (match) {
      filled += match->second;
      position += match->first.size();
    } else {
      filled += templateText[position];
      ++position;
    }
  }
  return filled;
}

std::string PXAlarmMessage::decimalText(double value) {
  // The largest double has 309 digits before the point.
  char buffer[400];
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, written.ptr);
}
