#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// Cells waiting to be handed out again, by reuse identifier, and factories
// that make a cell when none waits (what registering a cell class does).
template <typename Cell>
class ReusePool {
 public:
  void registerFactory(const std::string& identifier, std::function<std::unique_ptr<Cell>()> factory) {
    factories_[identifier] = std::move(factory);
  }

  // A waiting cell (prepared for reuse), a new one from the factory, or null.
  std::unique_ptr<Cell> dequeue(const std::string& identifier) {
    auto it = pool_.find(identifier);
    if (it != pool_.end() && !it->second.empty()) {
      std::unique_ptr<Cell> cell = std::move(it->second.back());
      it->second.pop_back();
      cell->prepareForReuse();
      return cell;
    }
    if (auto f = factories_.find(identifier); f != factories_.end()) return f->second();
    return nullptr;
  }

  size_t waitingCount(const std::string& identifier) const {
    auto it = pool_.find(identifier);
    return it == pool_.end() ? 0 : it->second.size();
  }

  // Keeps a cell that left the screen; cells without an identifier are dropped.
  void put(std::unique_ptr<Cell> cell) {
    if (!cell || cell->reuseIdentifier().empty()) return;
    const std::string identifier = cell->reuseIdentifier();
    pool_[identifier].push_back(std::move(cell));
  }

 private:
  std::map<std::string, std::vector<std::unique_ptr<Cell>>> pool_;
  std::map<std::string, std::function<std::unique_ptr<Cell>()>> factories_;
};

}  // namespace kit
