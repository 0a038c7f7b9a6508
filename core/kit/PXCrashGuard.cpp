#include "core/kit/PXCrashGuard.h"

#include <algorithm>

namespace {

// The array to change, or nullptr when the receiver is another kind of value.
kit::Value::Array* arrayOf(kit::Value& value) {
  if (!value.isNull() && !value.isArray()) return nullptr;
  return &value.mutableArray();
}

}  // namespace

void PXCrashGuard::insertObject(kit::Value& array, kit::Value object, size_t index) {
  if (object.isNull()) return;
  kit::Value::Array* elements = arrayOf(array);
  if (!elements || index > elements->size()) return;
  elements->insert(elements->begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}

void PXCrashGuard::addObject(kit::Value& array, kit::Value object) {
  if (object.isNull()) return;
  if (kit::Value::Array* elements = arrayOf(array)) elements->push_back(std::move(object));
}

void PXCrashGuard::removeLastObject(kit::Value& array) {
  if (!array.isArray() || array.asArray().empty()) return;
  array.mutableArray().pop_back();
}

void PXCrashGuard::removeObjectAtIndex(kit::Value& array, size_t index) {
  if (!array.isArray() || index >= array.asArray().size()) return;
  kit::Value::Array& elements = array.mutableArray();
  elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(index));
}

void PXCrashGuard::removeObject(kit::Value& array, const kit::Value& object) {
  if (!array.isArray()) return;
  kit::Value::Array& elements = array.mutableArray();
  elements.erase(std::remove(elements.begin(), elements.end(), object), elements.end());
}

void PXCrashGuard::replaceObjectAtIndex(kit::Value& array, size_t index, kit::Value object) {
  if (object.isNull() || !array.isArray() || index >= array.asArray().size()) return;
  array.mutableArray()[index] = std::move(object);
}

void PXCrashGuard::setObject(kit::Value& dictionary, kit::Value object, std::string key) {
  if (object.isNull()) return;
  if (!dictionary.isNull() && !dictionary.isDictionary()) return;
  dictionary.set(std::move(key), std::move(object));
}

kit::Value PXCrashGuard::dictionaryWithObjects(const std::vector<kit::Value>& objects,
                                               const std::vector<std::string>& keys) {
  if (objects.size() != keys.size()) return kit::Value();
  kit::Value dictionary = kit::Value::dictionary();
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].isNull()) return kit::Value();
    dictionary.set(keys[i], objects[i]);
  }
  return dictionary;
}
