#pragma once

#include <string>

// Hears the prefix picker's choice. Optional: the default ignores it.
class PXSelectProvinceDelegate {
 public:
  // The chosen plate prefix, before the picker closes.
  virtual void didSelectSimpleProvince(const std::string& /*simple*/) {}

 protected:
  ~PXSelectProvinceDelegate() = default;
};
