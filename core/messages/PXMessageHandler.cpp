#include "core/messages/PXMessageHandler.h"

#include "core/db/PXDBManager.h"
#include "kit/base/AppContext.h"

PXMessageHandler& PXMessageHandler::sharedInstance() {
  return kit::AppContext::current().singleton<PXMessageHandler>();
}

PXMessageHandler::PXMessageHandler() : database_(PXDBManager::sharedInstance()) {}

PXMessageHandler::~PXMessageHandler() = default;
