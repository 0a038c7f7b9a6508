#include "core/kit/QKArray.h"

#include "core/kit/QKDictionary.h"
#include "core/kit/QKPropertyList.h"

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

std::optional<kit::Value> QKArray::qk_arrayWithContentsOfData(std::string_view data,
                                                              std::string* error) {
  std::optional<kit::Value> list = QKPropertyList::read(data, error);
  if (!list || !list->isArray()) return std::nullopt;
  return list;
}

std::optional<kit::Value> QKArray::qk_arrayWithContentsOfFile(const std::string& path,
                                                              std::string* error) {
  std::optional<std::string> data = QKPropertyList::contentsOfFile(path, error);
  return data ? qk_arrayWithContentsOfData(*data, error) : std::nullopt;
}

std::optional<kit::Value> QKArray::qk_arrayWithContentsOfURL(std::string_view url,
                                                             std::string* error) {
  std::optional<std::string> data = QKPropertyList::contentsOfURL(url, error);
  return data ? qk_arrayWithContentsOfData(*data, error) : std::nullopt;
}
