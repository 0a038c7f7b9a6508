#pragma once

#include <string>

#include "core/social/PXSNSShareDelegate.h"
#include "kit/base/WeakPtr.h"

// Sharing the application itself (its download page) to the target a share
// sheet reported. Main thread only.
struct PXAppShare {
  // WeChat's title and description; QQ's news title and description.
  struct Texts {
    std::string title;
    std::string description;
    std::string qqTitle;
    std::string qqDescription;
  };

  // 1 WeChat chat, 2 WeChat Moments, 3 QQ, 4 Weibo; anything else does
  // nothing. Weibo without a signed-in user signs in first: `delegate`
  // becomes the Weibo handle's delegate and calls postWeibo() from its
  // loginSuccess.
  static void shareWithType(unsigned type, const Texts& texts,
                            kit::WeakPtr<PXSNSShareDelegate> delegate);
  // Posts the Weibo text with the share picture; the outcome shows as a toast.
  static void postWeibo();
  // A sign-in reported to a share's delegate: posts when it was for Weibo.
  static void postWeiboIfSharing();
};
