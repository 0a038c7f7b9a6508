#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "kit/gui/ImageView.h"
#include "kit/gui/View.h"
#include "kit/gui/ViewController.h"

// A debugging registry of live objects: a developer registers the objects to
// watch, removes them when they go, and prints what is still registered with
// counts of image views, views, view controllers and the app's "RB" classes.
// The registry keeps its objects alive until they are removed. One per
// process; every operation takes its one lock, so any thread may use it.
//
//   NSObjectManagerPool::sharedInstance().addObjectListItem(screen);  // a shared_ptr
//   ...
//   NSObjectManagerPool::sharedInstance().printActiveObject();
class NSObjectManagerPool {
 public:
  static NSObjectManagerPool& sharedInstance();

  // Registers `object` under its address, replacing an entry of the same address.
  template <typename T>
  void addObjectListItem(std::shared_ptr<T> object) {
    if (!object) return;
    Entry entry;
    entry.className = className(typeid(*object));
    if constexpr (std::is_base_of_v<kit::View, T>) {
      const kit::View* view = object.get();
      entry.viewFrame = [view] { return view->frame(); };
      if (auto* imageView = dynamic_cast<const kit::ImageView*>(view)) {
        entry.imageSize = [imageView] { return imageView->image().size(); };
      }
    }
    if constexpr (std::is_base_of_v<kit::ViewController, T>) entry.isViewController = true;
    const void* address = object.get();
    if constexpr (std::is_polymorphic_v<T>) address = dynamic_cast<const void*>(object.get());
    entry.object = std::shared_ptr<const void>(std::move(object), address);
    add(identity(address), std::move(entry));
  }
  void removeObjectListItem(const void* object);
  bool isObjectExist(const void* object) const;
  // The registered object at that address, or null; the registry is unchanged.
  std::shared_ptr<const void> getObjectListItem(const void* object) const;
  size_t getObjectListCount() const;
  // Writes the report (standard output by default).
  void printActiveObject() const;
  void printActiveObject(std::ostream& out) const;

 private:
  struct Entry {
    std::shared_ptr<const void> object;
    std::string className;
    std::function<kit::Rect()> viewFrame;  // views only
    std::function<kit::Size()> imageSize;  // image views only
    bool isViewController = false;
  };

  static int64_t identity(const void* object) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(object)); }
  static std::string className(const std::type_info& type);
  void add(int64_t identity, Entry entry);

  mutable std::mutex mutex_;
  std::map<int64_t, Entry> entries_;  // in ascending address order
  size_t activeCount_ = 0;            // the count after the last change
};
