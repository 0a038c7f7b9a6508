#include "core/kit/PXExtends.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "kit/base/MainQueue.h"

namespace {

// An index as the platform reads it: a signed 32-bit number.
std::optional<size_t> checkedIndex(int64_t index, size_t limit) {
  const auto narrowed = static_cast<int32_t>(index);
  if (narrowed < 0 || static_cast<size_t>(narrowed) >= limit) return std::nullopt;
  return static_cast<size_t>(narrowed);
}

std::optional<kit::Value> objectOrDefault(std::optional<kit::Value> object, std::optional<kit::Value> defaultValue) {
  return object ? std::move(object) : std::move(defaultValue);
}

}  // namespace

const kit::Value& objectForKey(const kit::Value& receiver, std::string_view key, const kit::Value& defaultValue) {
  const kit::Value* value = receiver.isDictionary() ? receiver.find(key) : nullptr;
  return value ? *value : defaultValue;
}

const kit::Value& arrayObjectForKey(const kit::Value& receiver, std::string_view key, const kit::Value& defaultValue) {
  const kit::Value* value = receiver.isDictionary() ? receiver.find(key) : nullptr;
  return value && value->isArray() ? *value : defaultValue;
}

const kit::Value& dictObjectForKey(const kit::Value& receiver, std::string_view key, const kit::Value& defaultValue) {
  const kit::Value* value = receiver.isDictionary() ? receiver.find(key) : nullptr;
  return value && value->isDictionary() ? *value : defaultValue;
}

const kit::Value& objectAtIndex(const kit::Value& receiver, int64_t index, const kit::Value& defaultValue) {
  if (!receiver.isArray()) return defaultValue;
  const std::optional<size_t> i = checkedIndex(index, receiver.size());
  return i ? receiver.asArray()[*i] : defaultValue;
}

void addObject(kit::Value& receiver, std::optional<kit::Value> object, std::optional<kit::Value> defaultValue) {
  if (!receiver.isArray()) return;
  if (std::optional<kit::Value> value = objectOrDefault(std::move(object), std::move(defaultValue))) {
    receiver.append(std::move(*value));
  }
}

void insertObject(kit::Value& receiver, std::optional<kit::Value> object, int64_t index,
                  std::optional<kit::Value> defaultValue) {
  if (!receiver.isArray()) return;
  // Inserting at the count appends.
  const std::optional<size_t> i = checkedIndex(index, receiver.size() + 1);
  if (!i) return;
  if (std::optional<kit::Value> value = objectOrDefault(std::move(object), std::move(defaultValue))) {
    kit::Value::Array& array = receiver.mutableArray();
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(*i), std::move(*value));
  }
}

void removeObjectAtIndex(kit::Value& receiver, int64_t index) {
  if (!receiver.isArray()) return;
  const std::optional<size_t> i = checkedIndex(index, receiver.size());
  if (!i) return;
  kit::Value::Array& array = receiver.mutableArray();
  array.erase(array.begin() + static_cast<std::ptrdiff_t>(*i));
}

void setObject(kit::Value& receiver, std::optional<kit::Value> object, std::optional<std::string_view> key,
               std::optional<kit::Value> defaultValue) {
  if (!key || !receiver.isDictionary()) return;
  if (std::optional<kit::Value> value = objectOrDefault(std::move(object), std::move(defaultValue))) {
    receiver.set(std::string(*key), std::move(*value));
  }
}

void safeSetObject(kit::Dictionary& receiver, std::optional<kit::Value> object, const std::string& key) {
  receiver.set(key, object ? std::move(*object) : kit::Value(""));
}

kit::Value::Array head(const kit::Value::Array& array, size_t n) {
  if (array.size() < n) return array;
  return kit::Value::Array(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(n));
}

kit::Value::Array tail(const kit::Value::Array& array, size_t n) {
  // Asking for more than there are answers them all rather than reading before the start.
  if (n >= array.size()) return array;
  return kit::Value::Array(array.end() - static_cast<std::ptrdiff_t>(n), array.end());
}

std::optional<kit::Value> safeObjectAtIndex(const kit::Value::Array& array, size_t index) {
  if (index >= array.size()) return std::nullopt;
  return array[index];
}

void performSelectorOnMainThread(std::function<void()> call, bool waitUntilDone) {
  if (!call) return;
  if (!waitUntilDone) {
    kit::MainQueue::postFromAnyThread(std::move(call));
    return;
  }
  if (kit::MainQueue::isMainThread()) {
    call();
    return;
  }
  // Signalled when the task has run or has been dropped (its last copy destroyed).
  struct Done {
    std::mutex mutex;
    std::condition_variable signal;
    bool finished = false;
  };
  auto done = std::make_shared<Done>();
  {
    struct Signal {
      std::shared_ptr<Done> done;
      ~Signal() {
        if (!done) return;
        std::lock_guard lock(done->mutex);
        done->finished = true;
        done->signal.notify_all();
      }
    };
    auto signal = std::make_shared<Signal>();
    signal->done = done;
    kit::MainQueue::postFromAnyThread([call = std::move(call), signal] { call(); });
  }
  std::unique_lock lock(done->mutex);
  done->signal.wait(lock, [&] { return done->finished; });
}
