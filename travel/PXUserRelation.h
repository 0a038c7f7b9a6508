#pragma once

#include <optional>

#include "core/model/PXUser.h"
#include "core/net/PXResult.h"
#include "travel/PXRelation.h"

// One other user with the two guardian relations: the answer of "user/%@"
// and the element of the list of watched users. Without user_info the record
// stands for no user; without relation both statuses read as 0.
struct PXUserRelation : PXJSONModel {
  std::optional<PXUser> user_info;
  std::optional<PXRelation> relation;

  // The relation, or one with both statuses 0 when the answer had none.
  PXRelation relationOrEmpty() const { return relation.value_or(PXRelation()); }
  // The record class of the requests that answer one.
  static PXRecordClass recordClass();

 protected:
  const PXFieldTable& fieldTable() const override;
};
