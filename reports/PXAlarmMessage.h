#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/location/PXUserLocInfo.h"
#include "kit/services/LocationCoordinate2D.h"

// The text message of an alarm: to whom it goes and what it says, made from
// the settings the server gave at activation, the user's name and gender and
// where the phone is.
//
//   const PXAlarmMessage::Facts facts = PXAlarmMessage::currentFacts();
//   composer->setRecipients({PXAlarmMessage::recipient(facts)});
//   composer->setBody(PXAlarmMessage::body(facts));
class PXAlarmMessage {
 public:
  static constexpr char kDefaultNumber[] = "12110";
  static constexpr char kDefaultText[] = "求助，遇到危险。";
  // What stands for the coordinates when there has been no fix.
  static constexpr char kUnknownPosition[] = "未知";

  // What the message is made of; texts as stored (absent, blank or set).
  struct Facts {
    std::optional<std::string> number;    // alarm_sms_number
    std::optional<std::string> text;      // alarm_sms_text: the template
    std::optional<std::string> text2;     // alarm_sms_text2: when nothing is known of the user
    std::optional<std::string> userName;  // user_name
    int64_t gender = 0;                   // 1: male, 2: female, else unknown
    std::string placeName;  // the place name of where the phone is now, "" when none is known
    // The latest raw fix (WGS-84) of this run while it is recent: the one
    // position the text gives.
    std::optional<kit::LocationCoordinate2D> location;
    // The same fix as the server sees positions, as of the fix, with the
    // place names; nullopt without it. The alarm request names it, so that
    // the request and the text tell of one fix.
    std::optional<PXUserLocInfo> position;
  };

  // The facts as the settings and the trip context hold them now.
  static Facts currentFacts();

  // The stored number, or kDefaultNumber when it is blank.
  static std::string recipient(const Facts& facts);
  // With no place, no location and no user name: text2 as stored (kDefaultText
  // when blank). Otherwise the template filled in (kDefaultText when blank);
  // without a location its coordinates read kUnknownPosition ("{lat},{lng}"
  // and the like as one); without a place name the phrase that brings it in
  // ("在{loc_name}" and the like) is left out, and so is a gender that is
  // neither 1 nor 2 ("({gender})" and the like as one).
  static std::string body(const Facts& facts);

  // `templateText` with every placeholder of `values` replaced by its value in
  // one pass: an inserted value is never searched again, so a value holding a
  // placeholder stays as it is. Placeholders are tried in the given order.
  static std::string fillTemplate(
      std::string_view templateText,
      const std::vector<std::pair<std::string_view, std::string>>& values);
  // A number as the C library's "%lf" writes it in the "C" locale: six
  // decimals after a dot, whatever the process's locale.
  static std::string decimalText(double value);
};
