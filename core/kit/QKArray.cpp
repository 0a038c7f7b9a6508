#include "core/kit/QKArray.h"

#include "core/kit/QKDictionary.h"

std::optional<std::string> QKArray::qk_JSONString(const kit::Value& array) {
  return QKDictionary::qk_JSONString(array);
}

void QKArray::qk_addObjectsFromDictionary(kit::Value& array, const kit::Value& dictionary,
                                          std::initializer_list<std::string_view> keys) {
  if (!array.isNull() && !array.isArray()) return;
  for (std::string_view key : keys) {
    if (const kit::Value* value = dictionary.find(key)) array.append(*value);
  }
}
