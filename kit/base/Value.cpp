#include "kit/base/Value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "kit/base/Check.h"
#include "kit/base/NumberText.h"

namespace kit {
namespace {

constexpr size_t kIndexThreshold = 16;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

const std::string& emptyString() {
  static const std::string* s = new std::string;
  return *s;
}

}  // namespace

// Dictionary

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) set(e.first, e.second);
}

Dictionary::Dictionary(const Dictionary& other) : entries_(other.entries_) {
  if (other.index_) rebuildIndex();
}

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (this == &other) return *this;
  entries_ = other.entries_;
  index_.reset();
  if (entries_.size() > kIndexThreshold) rebuildIndex();
  return *this;
}

Dictionary::Dictionary(Dictionary&&) noexcept = default;
Dictionary& Dictionary::operator=(Dictionary&&) noexcept = default;
Dictionary::~Dictionary() = default;

std::ptrdiff_t Dictionary::indexOf(std::string_view key) const {
  if (index_) {
    auto it = index_->find(std::string(key));
    return it == index_->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].first == key) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

void Dictionary::rebuildIndex() {
  index_ = std::make_unique<std::unordered_map<std::string, size_t>>();
  index_->reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) (*index_)[entries_[i].first] = i;
}

const Value* Dictionary::find(std::string_view key) const {
  const std::ptrdiff_t i = indexOf(key);
  return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].second;
}

Value* Dictionary::find(std::string_view key) {
  const std::ptrdiff_t i = indexOf(key);
  return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].second;
}

Value& Dictionary::set(std::string key, Value value) {
  const std::ptrdiff_t i = indexOf(key);
  if (i >= 0) {
    Value& slot = entries_[static_cast<size_t>(i)].second;
    slot = std::move(value);
    return slot;
  }
  if (index_) (*index_)[key] = entries_.size();
  entries_.emplace_back(std::move(key), std::move(value));
  if (!index_ && entries_.size() > kIndexThreshold) rebuildIndex();
  return entries_.back().second;
}

bool Dictionary::erase(std::string_view key) {
  const std::ptrdiff_t i = indexOf(key);
  if (i < 0) return false;
  entries_.erase(entries_.begin() + i);
  if (index_) rebuildIndex();
  return true;
}

void Dictionary::clear() {
  entries_.clear();
  index_.reset();
}

bool Dictionary::operator==(const Dictionary& other) const { return entries_ == other.entries_; }

// Text rules

int64_t integerValueOfText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (!overflow) {
      if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
        overflow = true;
      } else {
        value = value * 10 + digit;
      }
    }
  }
  if (overflow) return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  return negative ? -value : value;
}

double doubleValueOfText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  text.remove_prefix(i);
  // A number too large for a double reads as no number: never infinite.
  return decimalNumberValue(text.substr(0, decimalNumberLength(text))).value_or(0);
}

bool boolValueOfText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string describeDouble(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  if (d == std::trunc(d) && std::fabs(d) < 1e15) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d));
    return std::string(buf, r.ptr);
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// Value

const Value& Value::null() {
  static const Value* v = new Value;
  return *v;
}

int64_t Value::intValue() const {
  switch (type()) {
    case Type::kBool: return std::get<bool>(v_) ? 1 : 0;
    case Type::kInt: return std::get<int64_t>(v_);
    case Type::kDouble: {
      const double d = std::get<double>(v_);
      if (std::isnan(d)) return 0;
      if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
      if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(d);
    }
    case Type::kString: return integerValueOfText(std::get<std::string>(v_));
    default: return 0;
  }
}

double Value::doubleValue() const {
  switch (type()) {
    case Type::kBool: return std::get<bool>(v_) ? 1 : 0;
    case Type::kInt: return static_cast<double>(std::get<int64_t>(v_));
    case Type::kDouble: return std::get<double>(v_);
    case Type::kString: return doubleValueOfText(std::get<std::string>(v_));
    default: return 0;
  }
}

bool Value::boolValue() const {
  switch (type()) {
    case Type::kBool: return std::get<bool>(v_);
    case Type::kInt: return std::get<int64_t>(v_) != 0;
    case Type::kDouble: return std::get<double>(v_) != 0;
    case Type::kString: return boolValueOfText(std::get<std::string>(v_));
    default: return false;
  }
}

std::string Value::stringValue() const {
  switch (type()) {
    case Type::kBool: return std::get<bool>(v_) ? "1" : "0";
    case Type::kInt: return std::to_string(std::get<int64_t>(v_));
    case Type::kDouble: return describeDouble(std::get<double>(v_));
    case Type::kString: return std::get<std::string>(v_);
    default: return std::string();
  }
}

const std::string& Value::asString() const {
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  return emptyString();
}

const Value::Data& Value::asData() const {
  static const Data* empty = new Data;
  if (const auto* d = std::get_if<Data>(&v_)) return *d;
  return *empty;
}

const Value::Array& Value::asArray() const {
  static const Array* empty = new Array;
  if (const auto* a = std::get_if<Array>(&v_)) return *a;
  return *empty;
}

const Dictionary& Value::asDictionary() const {
  static const Dictionary* empty = new Dictionary;
  if (const auto* d = std::get_if<Dictionary>(&v_)) return *d;
  return *empty;
}

Value::Array& Value::mutableArray() {
  if (isNull()) v_ = Array{};
  KIT_CHECK(isArray());
  return std::get<Array>(v_);
}

Dictionary& Value::mutableDictionary() {
  if (isNull()) v_ = Dictionary{};
  KIT_CHECK(isDictionary());
  return std::get<Dictionary>(v_);
}

const Value* Value::find(std::string_view key) const {
  const auto* d = std::get_if<Dictionary>(&v_);
  return d ? d->find(key) : nullptr;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : null();
}

bool Value::erase(std::string_view key) {
  auto* d = std::get_if<Dictionary>(&v_);
  return d && d->erase(key);
}

const Value& Value::at(size_t index) const {
  const auto* a = std::get_if<Array>(&v_);
  if (!a || index >= a->size()) return null();
  return (*a)[index];
}

size_t Value::size() const {
  if (const auto* a = std::get_if<Array>(&v_)) return a->size();
  if (const auto* d = std::get_if<Dictionary>(&v_)) return d->size();
  return 0;
}

bool Value::operator==(const Value& other) const { return v_ == other.v_; }

}  // namespace kit
