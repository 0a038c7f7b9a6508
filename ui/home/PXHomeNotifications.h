#pragma once

// Notifications the home screen and the message screens share with the
// message handler and the activation answer.
namespace PXHomeNotification {

inline constexpr char kNewMessage[] = "NEW_MESSAGE";
inline constexpr char kUpgradeNotification[] = "UPGRADE_NOTIFICATION";

}  // namespace PXHomeNotification
