#include "core/kit/QKUserDefaults.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "kit/base/UserDefaults.h"

namespace {

kit::UserDefaults& standard() { return kit::UserDefaults::standard(); }

std::string describe(double d) { return kit::describeDouble(d); }

// The numbers of a text form in order, as the platform reads them back: every
// run that reads as a number counts, the braces and commas between are skipped.
std::vector<double> numbersIn(std::string_view key, size_t wanted) {
  std::vector<double> numbers;
  const std::optional<std::string> text = standard().stringForKey(key);
  if (!text) return std::vector<double>(wanted, 0);
  const char* p = text->c_str();
  while (*p && numbers.size() < wanted) {
    char* end = nullptr;
    const double d = std::strtod(p, &end);
    if (end == p) {
      ++p;
    } else {
      // "{nan, inf}" is no place on the screen.
      numbers.push_back(std::isfinite(d) ? d : 0);
      p = end;
    }
  }
  numbers.resize(wanted, 0);
  return numbers;
}

}  // namespace

bool QKUserDefaults::qk_synchronize() { return standard().synchronize(); }

void QKUserDefaults::qk_setBool(bool value, const std::string& key) {
  standard().setBool(key, value);
}
void QKUserDefaults::qk_setInteger(int64_t value, const std::string& key) {
  standard().setInteger(key, value);
}
void QKUserDefaults::qk_setFloat(float value, const std::string& key) {
  standard().setObject(key, kit::Value(value));
}
void QKUserDefaults::qk_setDouble(double value, const std::string& key) {
  standard().setDouble(key, value);
}
void QKUserDefaults::qk_setObject(kit::Value value, const std::string& key) {
  standard().setObject(key, std::move(value));
}
void QKUserDefaults::qk_setURL(const std::string& url, const std::string& key) {
  standard().setString(key, url);
}
void QKUserDefaults::qk_setLong(long value, const std::string& key) {
  standard().setObject(key, kit::Value(value));
}
void QKUserDefaults::qk_setLongLong(long long value, const std::string& key) {
  standard().setObject(key, kit::Value(value));
}
void QKUserDefaults::qk_setNilValueForKey(std::string_view key) { standard().removeObject(key); }

bool QKUserDefaults::qk_boolForKey(std::string_view key) { return standard().boolForKey(key); }
int64_t QKUserDefaults::qk_integerForKey(std::string_view key) {
  return standard().integerForKey(key);
}
float QKUserDefaults::qk_floatForKey(std::string_view key) {
  return static_cast<float>(standard().doubleForKey(key));
}
double QKUserDefaults::qk_doubleForKey(std::string_view key) {
  return standard().doubleForKey(key);
}
kit::Value QKUserDefaults::qk_objectForKey(std::string_view key) {
  return standard().objectForKey(key);
}
std::optional<std::string> QKUserDefaults::qk_URLForKey(std::string_view key) {
  const kit::Value value = standard().objectForKey(key);
  if (!value.isString()) return std::nullopt;
  return value.asString();
}
long QKUserDefaults::qk_longForKey(std::string_view key) {
  return static_cast<long>(standard().objectForKey(key).intValue());
}
long long QKUserDefaults::qk_longLongForKey(std::string_view key) {
  return static_cast<long long>(standard().objectForKey(key).intValue());
}

void QKUserDefaults::qk_setCGRect(const kit::Rect& r, const std::string& key) {
  standard().setString(key, "{{" + describe(r.x) + ", " + describe(r.y) + "}, {" +
                                describe(r.width) + ", " + describe(r.height) + "}}");
}
void QKUserDefaults::qk_setCGSize(const kit::Size& s, const std::string& key) {
  standard().setString(key, "{" + describe(s.width) + ", " + describe(s.height) + "}");
}
void QKUserDefaults::qk_setCGPoint(const kit::Point& p, const std::string& key) {
  standard().setString(key, "{" + describe(p.x) + ", " + describe(p.y) + "}");
}
void QKUserDefaults::qk_setNSRange(const QKRange& r, const std::string& key) {
  standard().setString(key,
                       "{" + std::to_string(r.location) + ", " + std::to_string(r.length) + "}");
}

kit::Rect QKUserDefaults::qk_rectForKey(std::string_view key) {
  const std::vector<double> n = numbersIn(key, 4);
  return kit::Rect(n[0], n[1], n[2], n[3]);
}
kit::Size QKUserDefaults::qk_sizeForKey(std::string_view key) {
  const std::vector<double> n = numbersIn(key, 2);
  return kit::Size{n[0], n[1]};
}
kit::Point QKUserDefaults::qk_pointForKey(std::string_view key) {
  const std::vector<double> n = numbersIn(key, 2);
  return kit::Point{n[0], n[1]};
}
QKRange QKUserDefaults::qk_rangeForKey(std::string_view key) {
  const std::vector<double> n = numbersIn(key, 2);
  auto index = [](double d) {
    if (!(d > 0)) return uint64_t{0};
    return d < 18446744073709551616.0 ? static_cast<uint64_t>(d) : UINT64_MAX;
  };
  return QKRange{index(n[0]), index(n[1])};
}
