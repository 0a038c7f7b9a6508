#pragma once

#include <cstdint>

#include "core/model/PXJSONModel.h"

// The two guardian relations between the signed-in user and one other user,
// as the server answers them. Status 2 means connected; 0 and 1 mean not
// connected. The phone never writes a status.
struct PXRelation : PXJSONModel {
  static constexpr int32_t kConnected = 2;

  // The other user watches the signed-in user.
  int32_t observer_status = 0;
  // The signed-in user watches the other user.
  int32_t target_status = 0;
  // Kept as the server sends it; read nowhere.
  int32_t target_move_id = 0;

 protected:
  const PXFieldTable& fieldTable() const override;
};
