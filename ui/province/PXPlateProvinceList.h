#pragma once

#include <string>
#include <vector>

// One entry of the plate-prefix table: the one-character prefix a province's
// plates begin with and the province's short name.
struct PXPlateProvince {
  std::string simple;
  std::string province;
};

// The 31 provincial plate prefixes in the order the prefix picker shows them
// (four to a row). Built once, on first use, and never changed.
const std::vector<PXPlateProvince>& plateProvinceList();
std::vector<PXPlateProvince> buildPlateProvinceList();
