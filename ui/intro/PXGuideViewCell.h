#pragma once

#include "kit/gui/CollectionView.h"

namespace kit {
class Label;
}

// The base of the animated guide pages: a title, a short text, and the hooks
// a host calls: readyAnimations before the page shows, startAnimations when it
// becomes current, reverseAnimations when it stops being current. Every
// chained step of a page tests `stop` before it starts the next one.
class PXGuideViewCell : public kit::CollectionViewCell {
 public:
  explicit PXGuideViewCell(std::string reuseIdentifier);
  ~PXGuideViewCell() override;

  virtual void readyAnimations() {}
  virtual void startAnimations() { stop = false; }
  virtual void stopAnimations() { stop = true; }
  virtual void reverseAnimations() {}

  kit::Label* headerTitleLabel() const { return headerTitleLabel_; }
  kit::Label* headerContentLabel() const { return headerContentLabel_; }

  bool stop = false;

 private:
  kit::Label* headerTitleLabel_ = nullptr;
  kit::Label* headerContentLabel_ = nullptr;
};
