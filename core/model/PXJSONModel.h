#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kit/base/Value.h"

class PXJSONModel;

// How a member type converts from and to a kit::Value. read() answers false
// (and leaves the member alone) when the value cannot be taken.
template <typename T, typename = void>
struct PXJSONType;

// The fields of a record: for each, its JSON name and how it reads and writes
// its member. A record declares its table once (function-local static); the
// JSON name is the record's key map ("uid" <-> user_id).
//
//   const PXFieldTable& PXUser::fieldTable() const {
//     static const PXFieldTable table = PXFieldTable::of<PXUser>({
//         {"uid", &PXUser::user_id},
//         {"user_name", &PXUser::user_name},
//     });
//     return table;
//   }
class PXFieldTable {
 public:
  struct Field {
    std::string jsonName;
    std::function<bool(PXJSONModel&, const kit::Value&)> read;
    std::function<kit::Value(const PXJSONModel&)> write;  // null: nothing to write
  };

  template <typename Record>
  struct Entry {
    template <typename Member>
    Entry(const char* jsonName, Member Record::*member)  // NOLINT: meant to convert from {name, member}
        : field{jsonName,
                [member](PXJSONModel& model, const kit::Value& value) {
                  return PXJSONType<Member>::read(value, static_cast<Record&>(model).*member);
                },
                [member](const PXJSONModel& model) {
                  return PXJSONType<Member>::write(static_cast<const Record&>(model).*member);
                }} {}
    Field field;
  };

  template <typename Record>
  static PXFieldTable of(std::initializer_list<Entry<Record>> entries) {
    PXFieldTable table;
    for (const Entry<Record>& entry : entries) table.fields_.push_back(entry.field);
    return table;
  }
  // A subclass's table: the base's fields, then its own.
  template <typename Record>
  static PXFieldTable extending(const PXFieldTable& base, std::initializer_list<Entry<Record>> entries) {
    PXFieldTable table = base;
    for (const Entry<Record>& entry : entries) table.fields_.push_back(entry.field);
    return table;
  }

  const std::vector<Field>& fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

// The base of every data record read from server replies, database rows and
// push payloads. Every field is optional: a missing key, a null, or a value of
// a kind the member cannot take leaves the member at its initial value, so a
// record made from a bad reply is still usable.
//
//   std::optional<PXUser> user = PXUser::fromValue(reply["data"]);
//   std::string text = user->toJSONString();
class PXJSONModel {
 public:
  virtual ~PXJSONModel();

  // Fills the fields from a dictionary. False (and `error` set) when `value`
  // is not a dictionary; the record is then unchanged.
  bool initWithDictionary(const kit::Value& value, std::string* error = nullptr);
  // One entry per field under its JSON name, in the table's order; an absent
  // optional field is left out.
  virtual kit::Value toDictionary() const;
  // The compact JSON text of toDictionary().
  std::string toJSONString() const;

  // `value` (a dictionary or an array) as compact JSON text.
  static std::string toJSONString(const kit::Value& value);

  // A record of type R from a dictionary, or from JSON text of a dictionary.
  template <typename R>
  static std::optional<R> fromValue(const kit::Value& value, std::string* error = nullptr) {
    R record;
    if (!record.initWithDictionary(value, error)) return std::nullopt;
    return record;
  }
  template <typename R>
  static std::optional<R> fromJSONString(std::string_view text, std::string* error = nullptr);

 protected:
  PXJSONModel() = default;
  PXJSONModel(const PXJSONModel&) = default;
  PXJSONModel& operator=(const PXJSONModel&) = default;

  virtual const PXFieldTable& fieldTable() const = 0;
  // Called at the end of initWithDictionary(), after the fields were read: a
  // record that also reads alternative keys does it here.
  virtual void didReadDictionary(const kit::Value& /*dictionary*/) {}

 private:
  static std::optional<kit::Value> parse(std::string_view text, std::string* error);
};

template <typename R>
std::optional<R> PXJSONModel::fromJSONString(std::string_view text, std::string* error) {
  std::optional<kit::Value> value = parse(text, error);
  if (!value) return std::nullopt;
  return fromValue<R>(*value, error);
}

// Conversions. Texts take texts and numbers (as their description); numbers
// take numbers and texts that hold only a number; flags take numbers and the
// texts "true", "false", "1", "0".

// An integer from a number (a fraction is cut off) or a text of a whole number.
std::optional<int64_t> PXJSONReadInteger(const kit::Value& value);

template <>
struct PXJSONType<std::string> {
  static bool read(const kit::Value& value, std::string& out);
  static kit::Value write(const std::string& in) { return kit::Value(in); }
};

template <>
struct PXJSONType<bool> {
  static bool read(const kit::Value& value, bool& out);
  static kit::Value write(bool in) { return kit::Value(in); }
};

template <typename T>
struct PXJSONType<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool read(const kit::Value& value, T& out) {
    std::optional<int64_t> number = PXJSONReadInteger(value);
    if (!number) return false;
    out = static_cast<T>(*number);
    return true;
  }
  static kit::Value write(T in) { return kit::Value(static_cast<int64_t>(in)); }
};

template <>
struct PXJSONType<double> {
  static bool read(const kit::Value& value, double& out);
  static kit::Value write(double in) { return kit::Value(in); }
};

template <>
struct PXJSONType<kit::Value> {
  static bool read(const kit::Value& value, kit::Value& out) {
    out = value;
    return true;
  }
  static kit::Value write(const kit::Value& in) { return in; }
};

template <>
struct PXJSONType<kit::Dictionary> {
  static bool read(const kit::Value& value, kit::Dictionary& out) {
    if (!value.isDictionary()) return false;
    out = value.asDictionary();
    return true;
  }
  static kit::Value write(const kit::Dictionary& in) { return kit::Value(in); }
};

template <typename T>
struct PXJSONType<std::optional<T>> {
  static bool read(const kit::Value& value, std::optional<T>& out) {
    T inner{};
    if (!PXJSONType<T>::read(value, inner)) return false;
    out = std::move(inner);
    return true;
  }
  static kit::Value write(const std::optional<T>& in) { return in ? PXJSONType<T>::write(*in) : kit::Value(); }
};

// A nested record.
template <typename T>
struct PXJSONType<T, std::enable_if_t<std::is_base_of_v<PXJSONModel, T>>> {
  static bool read(const kit::Value& value, T& out) {
    if (!value.isDictionary()) return false;
    T record;
    record.initWithDictionary(value);
    out = std::move(record);
    return true;
  }
  static kit::Value write(const T& in) { return in.toDictionary(); }
};

// A record held by several owners (a list row that a detail screen shares):
// read as a new record, written as the record; none writes null.
template <typename T>
struct PXJSONType<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<PXJSONModel, T>>> {
  static bool read(const kit::Value& value, std::shared_ptr<T>& out) {
    T record;
    if (!PXJSONType<T>::read(value, record)) return false;
    out = std::make_shared<T>(std::move(record));
    return true;
  }
  static kit::Value write(const std::shared_ptr<T>& in) { return in ? PXJSONType<T>::write(*in) : kit::Value(); }
};

// An array: elements that cannot be taken are left out.
template <typename T>
struct PXJSONType<std::vector<T>> {
  static bool read(const kit::Value& value, std::vector<T>& out) {
    if (!value.isArray()) return false;
    std::vector<T> elements;
    for (const kit::Value& element : value.asArray()) {
      T item{};
      if (PXJSONType<T>::read(element, item)) elements.push_back(std::move(item));
    }
    out = std::move(elements);
    return true;
  }
  static kit::Value write(const std::vector<T>& in) {
    kit::Value::Array elements;
    elements.reserve(in.size());
    for (const T& item : in) elements.push_back(PXJSONType<T>::write(item));
    return kit::Value(std::move(elements));
  }
};
