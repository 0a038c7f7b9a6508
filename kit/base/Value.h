#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace kit {

class Value;

// A dictionary that keeps its keys in insertion order (the order JSON text had,
// and the order parameters are sent in). Lookups are by key; setting an existing
// key replaces its value in place.
class Dictionary {
 public:
  using Entry = std::pair<std::string, Value>;

  Dictionary() = default;
  Dictionary(std::initializer_list<Entry> entries);
  Dictionary(const Dictionary& other);
  Dictionary(Dictionary&&) noexcept;
  Dictionary& operator=(const Dictionary& other);
  Dictionary& operator=(Dictionary&&) noexcept;
  ~Dictionary();

  // Defined after Value, which must be complete first.
  size_t size() const;
  bool empty() const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Sets or replaces; returns the stored value.
  Value& set(std::string key, Value value);
  bool erase(std::string_view key);
  void clear();
  // Room for `count` entries, so that a dictionary built to a known size holds no spare ones.
  void reserve(size_t count);

  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;
  const std::vector<Entry>& entries() const { return entries_; }

  bool operator==(const Dictionary& other) const;

 private:
  std::ptrdiff_t indexOf(std::string_view key) const;
  void rebuildIndex();

  std::vector<Entry> entries_;
  // Built only for large dictionaries; small ones are searched in order.
  std::unique_ptr<std::unordered_map<std::string, size_t>> index_;
};

// The dynamic value for what the platform keeps in dictionaries, arrays, texts,
// numbers, data and null: replies of the server, settings, notification user
// info. A missing value reads as null, and null answers as the empty text, 0,
// an empty dictionary or an empty array, so reading a reply never crashes.
class Value {
 public:
  enum class Type { kNull, kBool, kInt, kDouble, kString, kData, kArray, kDictionary };
  using Array = std::vector<Value>;
  using Data = std::vector<uint8_t>;

  Value() = default;
  Value(std::nullptr_t) {}                                // NOLINT
  Value(bool b) : v_(b) {}                                // NOLINT
  Value(int i) : v_(int64_t{i}) {}                        // NOLINT
  Value(long i) : v_(int64_t{i}) {}                       // NOLINT
  Value(long long i) : v_(int64_t{i}) {}                  // NOLINT
  Value(unsigned i) : v_(int64_t{i}) {}                   // NOLINT
  Value(unsigned long i) : v_(static_cast<int64_t>(i)) {}          // NOLINT
  Value(unsigned long long i) : v_(static_cast<int64_t>(i)) {}     // NOLINT
  Value(double d) : v_(d) {}                              // NOLINT
  Value(float f) : v_(static_cast<double>(f)) {}          // NOLINT
  Value(const char* s) : v_(std::string(s ? s : "")) {}  // NOLINT
  Value(std::string s) : v_(std::move(s)) {}              // NOLINT
  Value(std::string_view s) : v_(std::string(s)) {}       // NOLINT
  Value(Data d) : v_(std::move(d)) {}                     // NOLINT
  Value(Array a) : v_(std::move(a)) {}                    // NOLINT
  Value(Dictionary d) : v_(std::move(d)) {}               // NOLINT
  Value(std::initializer_list<Dictionary::Entry> entries) : v_(Dictionary(entries)) {}  // NOLINT

  static Value array() { return Value(Array{}); }
  static Value dictionary() { return Value(Dictionary{}); }

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::kNull; }
  bool isBool() const { return type() == Type::kBool; }
  bool isInt() const { return type() == Type::kInt; }
  bool isDouble() const { return type() == Type::kDouble; }
  // A number of any kind (bool, integer or floating point), like the platform's number object.
  bool isNumber() const { return isBool() || isInt() || isDouble(); }
  bool isString() const { return type() == Type::kString; }
  bool isData() const { return type() == Type::kData; }
  bool isArray() const { return type() == Type::kArray; }
  bool isDictionary() const { return type() == Type::kDictionary; }

  // The platform's conversions. Texts read a leading number ("12abc" is 12,
  // " 3.5" is 3.5) and answer 0 when there is none; a text's boolValue is true
  // when it starts (after blanks, a sign and zeros) with Y, y, T, t or 1-9.
  // Numbers answer their own value; everything else answers 0 / false.
  int64_t intValue() const;
  double doubleValue() const;
  bool boolValue() const;
  // A text answers itself; a number its description ("12", "3.5", "1" for true);
  // everything else the empty text.
  std::string stringValue() const;

  // Typed views; the empty value of that kind when this is of another kind.
  const std::string& asString() const;
  const Data& asData() const;
  const Array& asArray() const;
  const Dictionary& asDictionary() const;
  // Mutable views; a null value becomes an empty one of that kind first.
  // Checked: calling them on a value of another kind is a bug.
  Array& mutableArray();
  Dictionary& mutableDictionary();

  // Dictionary access: a missing key or a non-dictionary answers null.
  const Value& operator[](std::string_view key) const;
  const Value* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Sets a key (a null value becomes a dictionary first).
  Value& set(std::string key, Value value) { return mutableDictionary().set(std::move(key), std::move(value)); }
  bool erase(std::string_view key);

  // Array access: an index out of range or a non-array answers null.
  const Value& at(size_t index) const;
  void append(Value value) { mutableArray().push_back(std::move(value)); }

  // Elements of an array or entries of a dictionary; 0 for anything else
  // (a text's length is asString().size()).
  size_t size() const;
  bool empty() const { return size() == 0; }

  bool operator==(const Value& other) const;

  static const Value& null();

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, Data, Array, Dictionary> v_;
};

inline size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }
inline void Dictionary::reserve(size_t count) { entries_.reserve(count); }
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::begin() const { return entries_.begin(); }
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::end() const { return entries_.end(); }

// Number parsing with the platform's text rules, shared by Value and callers that
// hold texts.
int64_t integerValueOfText(std::string_view text);
double doubleValueOfText(std::string_view text);
bool boolValueOfText(std::string_view text);
// The description of a floating-point number: shortest text that reads back
// the same value, without a trailing ".0" ("3", "0.1", "1e+20").
std::string describeDouble(double d);

}  // namespace kit
