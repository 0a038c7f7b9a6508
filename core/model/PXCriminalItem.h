#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/PXJSONModel.h"

// One wanted person as the server publishes it (the server calls it a
// warrant). The lists hold their rows as shared records, so that a `flag`
// set by one screen is seen by every screen showing that person.
struct PXCriminalItem : PXJSONModel {
  std::string item_id;        // "id": the path part of "warrant/<id>" and of the clue requests
  std::string avatar_url;     // "head_img"
  std::string item_name;      // "target_name"
  std::string level;          // the wanted level as display text
  std::string criminal_desc;  // "case_desc"
  std::string gender;
  std::string birthday;  // "birth_date_hr"
  std::string height;
  std::string birth_place;     // "birth_addr"
  std::string criminal_date;   // "issued_date_hr"
  std::string body_character;  // "phsy_character"
  std::string idcard_no;
  std::string special_symbols;  // "special_marker"
  std::string case_no;
  std::string sort_id;       // the paging key of the lists
  int32_t award_number = 0;  // "bounty"; 0 or less: no bounty shown
  uint64_t flag = 0;         // 1: the signed-in user gave a clue on this person
  // The wanted-level code: 1 "公安部A级", 2 "公安部B级", 3 "省A级", 4 "省B级", 6 "其他级别".
  std::optional<int64_t> rank;

 protected:
  const PXFieldTable& fieldTable() const override;
};
