#include "travel/PXWalkNightViewController.h"

PXWalkNightViewController::PXWalkNightViewController() {
  zoomLevel = 17;
  moveType = kWalkType;
  startMoveTitle = kStartTitle;
  quitMoveTitle = kQuitTitle;
  moveName = kTitle;
  changeMoveTypeStr = kChangeText;
  setTitle(kTitle);
}

void PXWalkNightViewController::chooseDidComplete(const PXUserBaiduLocInfo& destination,
                                                  const PXUserBaiduLocInfo& startPosition) {
  if (!routeSearch() || !routeSearch()->walkingSearch(routePlan(startPosition, destination))) moveStartFailed();
}

void PXWalkNightViewController::onGetWalkingRouteResult(kit::MapRouteSearch& /*searcher*/,
                                                        const kit::MapRouteResult& result, int errorCode) {
  routeAnswered(result, errorCode, 1);
}
