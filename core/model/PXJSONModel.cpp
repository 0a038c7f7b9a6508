#include "core/model/PXJSONModel.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "kit/base/Json.h"
#include "kit/base/NumberText.h"

namespace {

std::optional<int64_t> integerOfDouble(double number) {
  // Outside this range the conversion would be undefined.
  if (!std::isfinite(number) || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18) return std::nullopt;
  return static_cast<int64_t>(number);
}

}  // namespace

PXJSONModel::~PXJSONModel() = default;

bool PXJSONModel::initWithDictionary(const kit::Value& value, std::string* error) {
  if (!value.isDictionary()) {
    if (error) *error = "a record needs a dictionary";
    return false;
  }
  for (const PXFieldTable::Field& field : fieldTable().fields()) {
    const kit::Value* found = value.find(field.jsonName);
    if (!found || found->isNull()) continue;
    field.read(*this, *found);  // A value the member cannot take leaves it as it was.
  }
  didReadDictionary(value);
  return true;
}

kit::Value PXJSONModel::toDictionary() const {
  kit::Dictionary dictionary;
  // A long list holds one of these a record: no spare room in each.
  dictionary.reserve(fieldTable().fields().size());
  for (const PXFieldTable::Field& field : fieldTable().fields()) {
    kit::Value value = field.write(*this);
    if (!value.isNull()) dictionary.set(field.jsonName, std::move(value));
  }
  return kit::Value(std::move(dictionary));
}

std::string PXJSONModel::toJSONString() const { return toJSONString(toDictionary()); }

std::string PXJSONModel::toJSONString(const kit::Value& value) { return kit::Json::write(value); }

std::optional<kit::Value> PXJSONModel::parse(std::string_view text, std::string* error) {
  std::optional<kit::Value> value = kit::Json::parse(text);
  if (!value && error) *error = "not JSON text";
  return value;
}

std::optional<int64_t> PXJSONReadInteger(const kit::Value& value) {
  switch (value.type()) {
    case kit::Value::Type::kBool:
    case kit::Value::Type::kInt:
      return value.intValue();
    case kit::Value::Type::kDouble:
      return integerOfDouble(value.doubleValue());
    case kit::Value::Type::kString: {
      const std::string& text = value.asString();
      if (text.find_first_of(".eE") == std::string::npos) {
        // Whole numbers keep all 64 bits.
        errno = 0;
        char* end = nullptr;
        const long long number = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
            end != text.c_str() + text.size() || errno == ERANGE) {
          return std::nullopt;
        }
        return number;
      }
      std::optional<double> number = kit::finiteNumberOfText(text);
      return number ? integerOfDouble(*number) : std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

bool PXJSONType<std::string>::read(const kit::Value& value, std::string& out) {
  if (!value.isString() && !value.isNumber()) return false;
  out = value.stringValue();
  return true;
}

bool PXJSONType<bool>::read(const kit::Value& value, bool& out) {
  if (value.isNumber()) {
    out = value.isDouble() ? value.doubleValue() != 0 : value.intValue() != 0;
    return true;
  }
  if (!value.isString()) return false;
  const std::string& text = value.asString();
  if (text == "true" || text == "1") {
    out = true;
  } else if (text == "false" || text == "0") {
    out = false;
  } else {
    return false;
  }
  return true;
}

bool PXJSONType<double>::read(const kit::Value& value, double& out) {
  if (value.isNumber()) {
    out = value.doubleValue();
    return true;
  }
  if (!value.isString()) return false;
  std::optional<double> number = kit::finiteNumberOfText(value.asString());
  if (!number) return false;
  out = *number;
  return true;
}
