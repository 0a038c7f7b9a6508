#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/PXJSONModel.h"
#include "kit/base/Value.h"

// The record class of a request: makes empty records of one PXJSONModel
// subclass, which the reply's data is filled into. Classes are known by name
// so that an archived request can name its class.
//
//   request = PXGenericRequest::create("user/info", PXRecordClass::of<PXUser>("PXUser"));
class PXRecordClass {
 public:
  using Factory = std::function<std::unique_ptr<PXJSONModel>()>;

  // The class `name` making R records; registers it for named().
  template <typename R>
  static PXRecordClass of(const std::string& name) {
    return registerClass(name, [] { return std::make_unique<R>(); });
  }
  static PXRecordClass registerClass(const std::string& name, Factory factory);
  // A class registered before; nullopt for a name nobody registered.
  static std::optional<PXRecordClass> named(const std::string& name);

  const std::string& name() const { return name_; }
  std::unique_ptr<PXJSONModel> make() const { return factory_(); }

 private:
  PXRecordClass(std::string name, Factory factory) : name_(std::move(name)), factory_(std::move(factory)) {}
  std::string name_;
  Factory factory_;
};

// What a request answers: the reply's data as it came (or a download's file
// path), or the data mapped into records of the request's class: one record
// for a dictionary, a list for an array. A nil result has a null value.
class PXResult {
 public:
  PXResult() = default;
  explicit PXResult(kit::Value value) : value_(std::move(value)) {}
  static PXResult ofRecord(std::shared_ptr<PXJSONModel> record);
  static PXResult ofRecords(std::vector<std::shared_ptr<PXJSONModel>> records);

  bool isNil() const { return value_.isNull() && !record_ && !hasRecords_; }
  // The data when it was not mapped (null otherwise).
  const kit::Value& value() const { return value_; }

  const PXJSONModel* record() const { return record_.get(); }
  template <typename R>
  const R* recordAs() const {
    return dynamic_cast<const R*>(record_.get());
  }

  bool hasRecords() const { return hasRecords_; }
  // Elements that could not be filled share one empty record.
  const std::vector<std::shared_ptr<PXJSONModel>>& records() const { return records_; }
  template <typename R>
  std::vector<const R*> recordsAs() const {
    std::vector<const R*> out;
    for (const auto& r : records_) out.push_back(dynamic_cast<const R*>(r.get()));
    return out;
  }

 private:
  kit::Value value_;
  std::shared_ptr<PXJSONModel> record_;
  std::vector<std::shared_ptr<PXJSONModel>> records_;
  bool hasRecords_ = false;
};
