#pragma once

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "kit/base/MainQueue.h"

namespace kit {

namespace internal {
// Alive while the owner is; shared by every weak pointer the owner handed out.
struct WeakFlag {
  bool valid = true;
};
}  // namespace internal

// A pointer that turns null when its target is destroyed. Check and use it on
// the main thread only; it may be copied and carried through other threads.
template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}  // NOLINT: implicit like a pointer.
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  WeakPtr(const WeakPtr<U>& other) : ptr_(other.ptr_), flag_(other.flag_) {}  // NOLINT

  T* get() const { return flag_ && flag_->valid ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    ptr_ = nullptr;
    flag_.reset();
  }

 private:
  template <typename U>
  friend class WeakPtr;
  template <typename U>
  friend class WeakPtrFactory;
  WeakPtr(T* ptr, std::shared_ptr<const internal::WeakFlag> flag) : ptr_(ptr), flag_(std::move(flag)) {}

  T* ptr_ = nullptr;
  std::shared_ptr<const internal::WeakFlag> flag_;
};

// Hands out weak pointers to its owner. Make it the owner's last member so it
// is destroyed first, before any other member could be reached through it.
template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* owner) : owner_(owner) {}
  ~WeakPtrFactory() { invalidateWeakPtrs(); }
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;

  WeakPtr<T> weakPtr() {
    if (!flag_) flag_ = std::make_shared<internal::WeakFlag>();
    return WeakPtr<T>(owner_, flag_);
  }

  // Every weak pointer handed out so far turns null; new ones work again.
  void invalidateWeakPtrs() {
    if (flag_) flag_->valid = false;
    flag_.reset();
  }
  bool hasWeakPtrs() const { return flag_ && flag_.use_count() > 1; }

  // A callable that calls `method` on the owner while it lives and does
  // nothing afterwards.
  template <typename R, typename... Args>
  auto bind(R (T::*method)(Args...)) {
    return [weak = weakPtr(), method](Args... args) {
      if (T* self = weak.get()) (self->*method)(std::forward<Args>(args)...);
    };
  }

 private:
  T* owner_;
  std::shared_ptr<internal::WeakFlag> flag_;
};

// A callable that may be invoked on any thread: it posts the call to the main
// loop, where it runs only if the target still lives. Arguments are copied.
template <typename T, typename R, typename... Args>
auto bindToMainQueue(WeakPtr<T> weak, R (T::*method)(Args...)) {
  return [weak = std::move(weak), method](Args... args) {
    MainQueue::postFromAnyThread(
        [weak, method, tuple = std::make_tuple(std::decay_t<Args>(std::forward<Args>(args))...)]() mutable {
          T* self = weak.get();
          if (!self) return;
          std::apply([&](auto&... a) { (self->*method)(std::move(a)...); }, tuple);
        });
  };
}

// The same for a plain callable that must only run while `weak` lives.
template <typename T, typename F>
auto bindToMainQueue(WeakPtr<T> weak, F function) {
  return [weak = std::move(weak), function = std::move(function)](auto&&... args) {
    MainQueue::postFromAnyThread(
        [weak, function, tuple = std::make_tuple(std::decay_t<decltype(args)>(args)...)]() mutable {
          if (!weak.get()) return;
          std::apply(function, std::move(tuple));
        });
  };
}

}  // namespace kit
