#pragma once

#include "travel/PXMoveBaseViewController.h"

// The screen of a protected night walk (trip type 1): the trip screen with
// the walk's texts, expecting the walking route's time plus two minutes.
class PXWalkNightViewController : public PXMoveBaseViewController {
 public:
  static constexpr char kTitle[] = "走夜路";
  static constexpr char kStartTitle[] = "开启走夜路保护模式";
  static constexpr char kQuitTitle[] = "退出模式";
  static constexpr char kChangeText[] = "您将开启走夜路模式, 是否确认退出搭夜车?";
  static constexpr int kWalkType = 1;

  PXWalkNightViewController();

  void chooseDidComplete(const PXUserBaiduLocInfo& destination, const PXUserBaiduLocInfo& startPosition) override;
  // kit::MapRouteSearchDelegate:
  void onGetWalkingRouteResult(kit::MapRouteSearch& searcher, const kit::MapRouteResult& result,
                               int errorCode) override;
};
