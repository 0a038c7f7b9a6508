#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

// Container operations that tolerate a receiver of the wrong kind, a missing
// object and a bad index, so reading replies and building parameters never
// faults. "No object" is std::nullopt; kit::Value's null is the null value.
// Stateless.

// A dictionary's value for `key` (a null value is answered as it is), else `defaultValue`.
const kit::Value& objectForKey(const kit::Value& receiver, std::string_view key, const kit::Value& defaultValue);
// The value when it is an array (a dictionary), else `defaultValue`.
const kit::Value& arrayObjectForKey(const kit::Value& receiver, std::string_view key, const kit::Value& defaultValue);
const kit::Value& dictObjectForKey(const kit::Value& receiver, std::string_view key, const kit::Value& defaultValue);
// The element when the receiver is an array and `index`, taken as a signed
// 32-bit number, is within it; else `defaultValue`.
const kit::Value& objectAtIndex(const kit::Value& receiver, int64_t index, const kit::Value& defaultValue);

// The receiver must be an array (a dictionary for setObject); the object, or
// the default when there is no object, is added; nothing when neither is given.
void addObject(kit::Value& receiver, std::optional<kit::Value> object, std::optional<kit::Value> defaultValue);
void insertObject(kit::Value& receiver, std::optional<kit::Value> object, int64_t index,
                  std::optional<kit::Value> defaultValue);
void removeObjectAtIndex(kit::Value& receiver, int64_t index);
void setObject(kit::Value& receiver, std::optional<kit::Value> object, std::optional<std::string_view> key,
               std::optional<kit::Value> defaultValue);
// Stores the object, or the empty text when there is none.
void safeSetObject(kit::Dictionary& receiver, std::optional<kit::Value> object, const std::string& key);

// The first `n` elements (the whole array when it is shorter), the last `n`
// elements (all of them when `n` exceeds the count), and the element at
// `index` or nothing.
kit::Value::Array head(const kit::Value::Array& array, size_t n);
kit::Value::Array tail(const kit::Value::Array& array, size_t n);
std::optional<kit::Value> safeObjectAtIndex(const kit::Value::Array& array, size_t index);

// Runs `call` on the main thread: at once when this is the main thread and
// `waitUntilDone`, else posted to the main queue; with `waitUntilDone` the
// caller blocks until it has run (or the main loop has dropped it).
// Capture the arguments in `call`.
void performSelectorOnMainThread(std::function<void()> call, bool waitUntilDone);
