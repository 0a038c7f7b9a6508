#include "account/PXSignInCompletion.h"

#include "core/PXNotification.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/model/PXUser.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/NotificationCenter.h"
#include "ui/alerts/PXFastServiceAlertView.h"

bool PXSignInCompletion::complete(const PXResult& result, Avatar avatar) {
  const PXUser* user = result.recordAs<PXUser>();
  if (!user || !user->namesUser() || PXLiteStorage::isEmptyText(user->user_id) ||
      PXLiteStorage::isEmptyText(user->token)) {
    PXFastServiceAlertView::show(kFailedText);
    return false;
  }
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  const PXLiteStorage::Text previousId = store.user_id();
  store.setToken(user->token);
  store.setUser_id(user->user_id);
  store.setUser_name(user->user_name);
  store.setPhone(user->user_phone);
  if (user->gender >= 1) store.setGender(user->gender);
  if (avatar == Avatar::kStore) store.setUser_avatar(user->avatar);
  store.setIs_user_kicked(false);
  store.synchronize();
  // Observers read the new user from the store: it is complete and on disk now.
  if (!previousId || store.user_id() != previousId) {
    kit::NotificationCenter::defaultCenter().post(PXNotification::kUserIdChange);
  }
  store.setIs_user_kicked(false);
  PXFastLaunchService::sharedInstance().initHomePage();
  return true;
}
