#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/gui/Image.h"

// What the news article needs of the social clients: the share panel that
// offers WeChat (1), WeChat Moments (2), QQ (3) and Weibo (4), and the share
// itself. app/ installs the one that shares through the platform handles;
// without one there is no panel and nothing is shared. One per app context;
// main thread only.
class PXNewsShareService {
 public:
  struct Item {
    std::string url;
    std::string title;
    std::string digest;
    std::string imageURL;
    kit::Image image;
  };

  virtual ~PXNewsShareService() = default;
  // Gets the platforms ready while the article loads.
  virtual void prepare() {}
  // Shows the panel; `choose` gets the type the user picked.
  virtual void showSharePanel(std::function<void(int type)> choose) = 0;
  // Shares to one of the four types; `done` gets a toast text when the
  // client reports one ("分享成功", "分享失败").
  virtual void share(int type, const Item& item, std::function<void(const std::string&)> done) = 0;

  // The current context's service, or null.
  static PXNewsShareService* current();
  // Replaces the current context's service (null: none).
  static void install(std::unique_ptr<PXNewsShareService> service);
};
