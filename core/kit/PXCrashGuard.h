#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/base/Value.h"

// The collection operations the app hardens against its most common faults:
// an index past the end, nothing put into a collection, an operation on the
// wrong kind of collection. Reads of kit::Value are safe by themselves (a
// missing key or an index out of range reads as null, see Value::at); these
// are the writes. "Nothing" is a null value: a missing key reads as null, so
// `addObject(list, reply["absent"])` leaves the list as it was. A receiver
// that is neither an array (dictionary) nor null is left alone.
struct PXCrashGuard {
  // Arrays.
  static const kit::Value& objectAtIndexedSubscript(const kit::Value& array, size_t index) {
    return array.at(index);
  }
  // Inserts before `index`; ignored for nothing or an index past the end.
  static void insertObject(kit::Value& array, kit::Value object, size_t index);
  static void addObject(kit::Value& array, kit::Value object);
  // Ignored on an empty array.
  static void removeLastObject(kit::Value& array);
  // Ignored for an index not below the count.
  static void removeObjectAtIndex(kit::Value& array, size_t index);
  // Removes every element equal to `object`.
  static void removeObject(kit::Value& array, const kit::Value& object);
  // Only with something to put there and an index below the count.
  static void replaceObjectAtIndex(kit::Value& array, size_t index, kit::Value object);

  // Dictionaries: setting nothing leaves the key as it was (it does not remove it).
  static void setObject(kit::Value& dictionary, kit::Value object, std::string key);
  // A dictionary of keys[i] -> objects[i]; null when any object is nothing or
  // the two lists differ in length.
  static kit::Value dictionaryWithObjects(const std::vector<kit::Value>& objects,
                                          const std::vector<std::string>& keys);
};
