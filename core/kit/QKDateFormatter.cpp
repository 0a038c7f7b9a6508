#include "core/kit/QKDateFormatter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr std::array<const char*, 7> kWeekdayNames = {"星期日", "星期一", "星期二", "星期三",
                                                      "星期四", "星期五", "星期六"};
constexpr std::array<const char*, 7> kShortWeekdayNames = {"周日", "周一", "周二", "周三",
                                                           "周四", "周五", "周六"};
constexpr std::array<const char*, 12> kMonthNames = {"一月", "二月", "三月", "四月",   "五月",   "六月",
                                                     "七月", "八月", "九月", "十月", "十一月", "十二月"};
constexpr const char* kAm = "上午";
constexpr const char* kPm = "下午";

bool isPatternLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One piece of a format: a run of one pattern letter, or literal text.
struct Token {
  char letter = 0;  // 0: literal
  int count = 0;
  std::string literal;
};

std::vector<Token> tokenize(std::string_view format) {
  std::vector<Token> tokens;
  auto appendLiteral = [&](std::string_view text) {
    if (tokens.empty() || tokens.back().letter != 0) tokens.push_back(Token{});
    tokens.back().literal.append(text);
  };
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c == '\'') {
      if (i + 1 < format.size() && format[i + 1] == '\'') {
        appendLiteral("'");
        i += 2;
        continue;
      }
      // Quoted text up to the closing quote ('' inside is one quote); an
      // unclosed quote runs to the end.
      size_t j = i + 1;
      std::string text;
      while (j < format.size()) {
        if (format[j] == '\'') {
          if (j + 1 < format.size() && format[j + 1] == '\'') {
            text.push_back('\'');
            j += 2;
            continue;
          }
          break;
        }
        text.push_back(format[j++]);
      }
      appendLiteral(text);
      i = j + 1;
      continue;
    }
    if (isPatternLetter(c)) {
      size_t j = i;
      while (j < format.size() && format[j] == c) ++j;
      tokens.push_back(Token{c, static_cast<int>(j - i), {}});
      i = j;
      continue;
    }
    appendLiteral(format.substr(i, 1));
    ++i;
  }
  return tokens;
}

bool isNumericField(const Token& t) {
  switch (t.letter) {
    case 'y': case 'd': case 'H': case 'h': case 'K': case 'k': case 'm': case 's': case 'S': case 'D':
      return true;
    case 'M': case 'L':
      return t.count <= 2;
    default:
      return false;
  }
}

std::string padded(int64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return buffer;
}

void appendField(std::string& out, const Token& t, const QKCalendar::Components& c, int utcOffset) {
  switch (t.letter) {
    case 'y':
      out += t.count == 2 ? padded(c.year % 100, 2) : padded(c.year, t.count);
      return;
    case 'M':
    case 'L':
      if (t.count <= 2) out += padded(c.month, t.count);
      else if (t.count == 3) out += std::to_string(c.month) + "月";
      else out += kMonthNames[c.month - 1];
      return;
    case 'd': out += padded(c.day, t.count); return;
    case 'D': out += padded(c.dayOfYear, t.count); return;
    case 'H': out += padded(c.hour, t.count); return;
    case 'k': out += padded(c.hour == 0 ? 24 : c.hour, t.count); return;
    case 'K': out += padded(c.hour % 12, t.count); return;
    case 'h': out += padded(c.hour % 12 == 0 ? 12 : c.hour % 12, t.count); return;
    case 'm': out += padded(c.minute, t.count); return;
    case 's': out += padded(c.second, t.count); return;
    case 'S': {
      // Fractions of a second, truncated to the field's digits.
      std::string digits = padded(c.microsecond, 6);
      digits.resize(static_cast<size_t>(t.count), '0');
      out += digits;
      return;
    }
    case 'a': out += c.hour < 12 ? kAm : kPm; return;
    case 'E':
    case 'e':
    case 'c':
      if (t.letter != 'E' && t.count <= 2) out += std::to_string(c.weekday);
      else out += t.count >= 4 ? kWeekdayNames[c.weekday - 1] : kShortWeekdayNames[c.weekday - 1];
      return;
    case 'w': out += padded(c.weekOfYear, t.count); return;
    case 'W': out += padded(c.weekOfMonth, t.count); return;
    case 'F': out += padded(c.weekdayOrdinal, t.count); return;
    case 'G': out += "公元"; return;
    case 'Z':
    case 'x':
    case 'X': {
      const int minutes = (utcOffset < 0 ? -utcOffset : utcOffset) / 60;
      out += utcOffset < 0 ? '-' : '+';
      out += padded(minutes / 60, 2);
      if (t.count >= 4) out += ':';
      out += padded(minutes % 60, 2);
      return;
    }
    case 'z': {
      const int minutes = (utcOffset < 0 ? -utcOffset : utcOffset) / 60;
      out += "GMT";
      if (minutes != 0) out += (utcOffset < 0 ? "-" : "+") + std::to_string(minutes / 60);
      if (minutes % 60 != 0) out += ":" + padded(minutes % 60, 2);
      return;
    }
    default:
      out.append(static_cast<size_t>(t.count), t.letter);
  }
}

// Reads the longest of `names` that starts `text` at `pos`; its index, or -1.
template <size_t N>
int matchName(std::string_view text, size_t& pos, const std::array<const char*, N>& names) {
  int best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < N; ++i) {
    const std::string_view name(names[i]);
    if (name.size() > bestLength && text.substr(pos, name.size()) == name) {
      best = static_cast<int>(i);
      bestLength = name.size();
    }
  }
  pos += bestLength;
  return best;
}

// Reads up to `maxDigits` digits (at least one, at most 18, so the value
// cannot overflow); nothing when none.
std::optional<int64_t> readNumber(std::string_view text, size_t& pos, int maxDigits) {
  maxDigits = std::min(maxDigits, 18);
  int64_t value = 0;
  int digits = 0;
  while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

}  // namespace

QKDateFormatter::QKDateFormatter(std::string format, QKCalendar calendar)
    : format_(std::move(format)), calendar_(std::move(calendar)) {}

QKDateFormatter QKDateFormatter::withStyles(Style dateStyle, Style timeStyle) {
  std::string date;
  switch (dateStyle) {
    case Style::kNone: break;
    case Style::kShort: date = "y/M/d"; break;
    case Style::kMedium: date = "y年M月d日"; break;
    case Style::kLong: date = "y年M月d日"; break;
    case Style::kFull: date = "y年M月d日 EEEE"; break;
  }
  std::string time;
  switch (timeStyle) {
    case Style::kNone: break;
    case Style::kShort: time = "HH:mm"; break;
    case Style::kMedium: time = "HH:mm:ss"; break;
    case Style::kLong: time = "z HH:mm:ss"; break;
    case Style::kFull: time = "z HH:mm:ss"; break;
  }
  return QKDateFormatter(date.empty() || time.empty() ? date + time : date + " " + time);
}

std::string QKDateFormatter::stringFromDate(kit::Time date) const {
  const QKCalendar::Components c = calendar_.components(date);
  const int offset = calendar_.utcOffset(date);
  std::string out;
  for (const Token& t : tokenize(format_)) {
    if (t.letter == 0) out += t.literal;
    else appendField(out, t, c, offset);
  }
  return out;
}

std::optional<kit::Time> QKDateFormatter::dateFromString(std::string_view text) const {
  const std::vector<Token> tokens = tokenize(format_);
  int64_t year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, micro = 0;
  std::optional<bool> pm;
  bool twelveHour = false;
  size_t pos = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.letter == 0) {
      if (text.substr(pos, t.literal.size()) != t.literal) return std::nullopt;
      pos += t.literal.size();
      continue;
    }
    // A number followed at once by another number ("yyyyMMdd") takes exactly its width.
    const bool adjacent = i + 1 < tokens.size() && isNumericField(tokens[i + 1]);
    const int width = adjacent ? t.count : (t.letter == 'y' ? 9 : std::max(t.count, 2));
    std::optional<int64_t> number;
    if (isNumericField(t)) {
      number = readNumber(text, pos, t.letter == 'S' ? t.count : width);
      if (!number) return std::nullopt;
    }
    switch (t.letter) {
      case 'y':
        year = *number;
        if (t.count == 2 && *number < 100) year = 2000 + *number;
        break;
      case 'M':
      case 'L':
        if (number) {
          month = *number;
        } else if (t.count == 3) {
          number = readNumber(text, pos, 2);
          if (!number || text.substr(pos, 3) != "月") return std::nullopt;
          pos += 3;
          month = *number;
        } else {
          const int index = matchName(text, pos, kMonthNames);
          if (index < 0) return std::nullopt;
          month = index + 1;
        }
        if (month < 1 || month > 12) return std::nullopt;
        break;
      case 'd': day = *number; break;
      case 'D': return std::nullopt;  // Day of year is not read back.
      case 'H': case 'k':
        hour = *number == 24 && t.letter == 'k' ? 0 : *number;
        if (hour > 23) return std::nullopt;
        break;
      case 'h': case 'K':
        if (*number > 12) return std::nullopt;
        hour = *number % 12;
        twelveHour = true;
        break;
      case 'm': minute = *number; if (minute > 59) return std::nullopt; break;
      case 's': second = *number; if (second > 59) return std::nullopt; break;
      case 'S': {
        int64_t scaled = *number;
        for (int digits = t.count; digits < 6; ++digits) scaled *= 10;
        for (int digits = t.count; digits > 6; --digits) scaled /= 10;
        micro = scaled;
        break;
      }
      case 'a': {
        static constexpr std::array<const char*, 4> kHalves = {kAm, kPm, "AM", "PM"};
        const int index = matchName(text, pos, kHalves);
        if (index < 0) return std::nullopt;
        pm = index % 2 == 1;
        break;
      }
      case 'E': {
        // The weekday is read and checked for form only; the date decides it.
        if (matchName(text, pos, kWeekdayNames) < 0 && matchName(text, pos, kShortWeekdayNames) < 0) {
          return std::nullopt;
        }
        break;
      }
      default:
        return std::nullopt;  // A field this formatter cannot read back.
    }
  }
  if (pos != text.size()) return std::nullopt;
  if (twelveHour && pm.value_or(false)) hour += 12;
  if (year < 1 || year > 9999 || day < 1 || day > QKCalendar::daysInMonth(year, static_cast<int>(month))) {
    return std::nullopt;
  }
  return calendar_.date(year, month, day, hour, minute, second, micro);
}

QKDateFormatter QKDateFormatter::qk_GMTFormatter() {
  static const QKDateFormatter kept("yyyy'-'MM'-'dd'T'HH':'mm':'ss'Z'", QKCalendar::gmt());
  return kept;
}

QKDateFormatter QKDateFormatter::qk_currentLocaleFormatter() {
  static const QKDateFormatter kept("yyyy'-'MM'-'dd' 'HH':'mm':'ss");
  return kept;
}

QKDateFormatter QKDateFormatter::qk_currentLocaleFormatterOnlyDate() {
  static const QKDateFormatter kept("yyyy'-'MM'-'dd");
  return kept;
}

QKDateFormatter QKDateFormatter::qk_hongKongTimeZoneDateFormatter() {
  // The zone files ship with the system; without them Hong Kong's fixed +8 serves.
  static const QKDateFormatter kept("yyyy'-'MM'-'dd' 'HH':'mm':'ss",
                                    QKCalendar::withTimeZone("Asia/Hong_Kong")
                                        .value_or(QKCalendar::withTimeZone("+08:00").value_or(QKCalendar::gmt())));
  return kept;
}

std::optional<QKDateFormatter> QKDateFormatter::qk_dateFormatterWithDateFormat(std::string format,
                                                                               std::string_view timeZoneName) {
  std::optional<QKCalendar> calendar = QKCalendar::withTimeZone(timeZoneName);
  if (!calendar) return std::nullopt;
  return QKDateFormatter(std::move(format), std::move(*calendar));
}
