#include "core/kit/NSObjectManagerPool.h"

#include <cstdio>
#include <exception>
#include <iostream>

#include "kit/gui/TypeName.h"

namespace {

std::string formatted(const char* format, auto... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

std::string describe(kit::Size size) { return formatted("{%g, %g}", size.width, size.height); }

std::string describe(kit::Rect rect) {
  return formatted("{{%g, %g}, {%g, %g}}", rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

NSObjectManagerPool& NSObjectManagerPool::sharedInstance() {
  static NSObjectManagerPool* const pool = new NSObjectManagerPool();
  return *pool;
}

std::string NSObjectManagerPool::className(const std::type_info& type) {
  return kit::internal::demangledTypeName(type);
}

void NSObjectManagerPool::add(int64_t identity, Entry entry) {
  std::lock_guard lock(mutex_);
  entries_[identity] = std::move(entry);
  activeCount_ = entries_.size();
}

void NSObjectManagerPool::removeObjectListItem(const void* object) {
  std::shared_ptr<const void> released;  // Dropped after the lock: its destructor may register or remove.
  std::lock_guard lock(mutex_);
  auto it = entries_.find(identity(object));
  if (it == entries_.end()) return;
  released = std::move(it->second.object);
  entries_.erase(it);
  activeCount_ = entries_.size();
}

bool NSObjectManagerPool::isObjectExist(const void* object) const {
  std::lock_guard lock(mutex_);
  return entries_.count(identity(object)) > 0;
}

std::shared_ptr<const void> NSObjectManagerPool::getObjectListItem(const void* object) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(identity(object));
  return it == entries_.end() ? nullptr : it->second.object;
}

size_t NSObjectManagerPool::getObjectListCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void NSObjectManagerPool::printActiveObject() const { printActiveObject(std::cout); }

void NSObjectManagerPool::printActiveObject(std::ostream& out) const {
  int imageViews = 0, views = 0, viewControllers = 0, rbObjects = 0;
  size_t active = 0;
  {
    std::lock_guard lock(mutex_);
    try {
      for (const auto& [id, entry] : entries_) {
        out << formatted("Object address %lx, class %s\n", static_cast<unsigned long>(id), entry.className.c_str());
        if (entry.imageSize) {
          out << formatted("image size %s\n", describe(entry.imageSize()).c_str());
          ++imageViews;
        }
        if (entry.viewFrame) {
          out << formatted("view frame %s\n", describe(entry.viewFrame()).c_str());
          ++views;
        }
        if (entry.isViewController) {
          out << formatted("view controller class %s\n", entry.className.c_str());
          ++viewControllers;
        }
        if (entry.className.rfind("RB", 0) == 0) {
          out << formatted("RB class %s\n", entry.className.c_str());
          ++rbObjects;
        }
      }
    } catch (const std::exception& e) {
      out << formatted("Exception: %s\n", e.what());
    }
    active = activeCount_;
  }
  out << formatted("Active object number: %d\n", static_cast<int>(active));
  out << formatted("UIImageView number: %d\n", imageViews);
  out << formatted("UIView number: %d\n", views);
  out << formatted("UIViewController number: %d\n", viewControllers);
  out << formatted("RBObject number: %d\n", rbObjects);
}
