#include "core/net/PXResult.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, PXRecordClass::Factory> factories;
};

Registry& registry() {
  static Registry* instance = new Registry;  // Process-wide, like the classes themselves.
  return *instance;
}

}  // namespace

PXRecordClass PXRecordClass::registerClass(const std::string& name, Factory factory) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.factories[name] = factory;
  return PXRecordClass(name, std::move(factory));
}

std::optional<PXRecordClass> PXRecordClass::named(const std::string& name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.factories.find(name);
  if (it == r.factories.end()) return std::nullopt;
  return PXRecordClass(name, it->second);
}

PXResult PXResult::ofRecord(std::shared_ptr<PXJSONModel> record) {
  PXResult result;
  result.record_ = std::move(record);
  return result;
}

PXResult PXResult::ofRecords(std::vector<std::shared_ptr<PXJSONModel>> records) {
  PXResult result;
  result.records_ = std::move(records);
  result.hasRecords_ = true;
  return result;
}
