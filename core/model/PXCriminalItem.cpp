#include "core/model/PXCriminalItem.h"

const PXFieldTable& PXCriminalItem::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXCriminalItem>({
      {"id", &PXCriminalItem::item_id},
      {"head_img", &PXCriminalItem::avatar_url},
      {"target_name", &PXCriminalItem::item_name},
      {"level", &PXCriminalItem::level},
      {"case_desc", &PXCriminalItem::criminal_desc},
      {"gender", &PXCriminalItem::gender},
      {"birth_date_hr", &PXCriminalItem::birthday},
      {"height", &PXCriminalItem::height},
      {"birth_addr", &PXCriminalItem::birth_place},
      {"issued_date_hr", &PXCriminalItem::criminal_date},
      {"phsy_character", &PXCriminalItem::body_character},
      {"idcard_no", &PXCriminalItem::idcard_no},
      {"special_marker", &PXCriminalItem::special_symbols},
      {"case_no", &PXCriminalItem::case_no},
      {"sort_id", &PXCriminalItem::sort_id},
      {"bounty", &PXCriminalItem::award_number},
      {"flag", &PXCriminalItem::flag},
      {"rank", &PXCriminalItem::rank},
  });
  return table;
}
