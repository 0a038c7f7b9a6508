#include "ui/home/PXHomeModule.h"

const std::vector<PXHomeModule>& PXHomeModule::defaultOrder() {
  static const std::vector<PXHomeModule> modules = {
      {101, "便捷挪车", "home_button_icon_move", "PXMoveCarAndStatusViewController"},
      {102, "身份验证", "home_button_icon_id", "PXIdentityRecogViewController"},
      {103, "违章查询", "home_button_icon_vehicle", "PXVehicleListViewController"},
      {104, "驾照查分", "home_button_icon_drive_card", "PXDriveLicenseBaseController"},
      {105, "电话防诈骗", "home_button_icon_fraud", "PXAntiFraudController"},
      {106, "安全出行", "home_button_icon_travel", "PXMoveHomeViewController"},
      {107, "快速报警", "home_button_icon_police", "PXAlarmViewController"},
  };
  return modules;
}

const PXHomeModule* PXHomeModule::withName(const std::string& name) {
  for (const PXHomeModule& module : defaultOrder()) {
    if (name == module.name) return &module;
  }
  return nullptr;
}

const PXHomeModule* PXHomeModule::withTag(int tag) {
  for (const PXHomeModule& module : defaultOrder()) {
    if (module.tag == tag) return &module;
  }
  return nullptr;
}
