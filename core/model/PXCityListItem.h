#pragma once

#include <string>

#include "core/model/PXJSONModel.h"

// One city of the reference database's table app_citys, as the place filters
// list them: grouped under the first letter of `abbr`, ordered by `pinyin`.
struct PXCityListItem : PXJSONModel {
  std::string name;
  std::string abbr;
  std::string pinyin;

 protected:
  const PXFieldTable& fieldTable() const override;
};
