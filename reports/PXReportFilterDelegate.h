#pragma once

#include <string>

// Hears the row a wanted-list filter picker's user chose.
class PXReportFilterDelegate {
 public:
  virtual void didSelectFilterValue(const std::string& /*value*/) {}

 protected:
  ~PXReportFilterDelegate() = default;
};
