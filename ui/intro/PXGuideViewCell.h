#pragma once

#include <functional>
#include <memory>

#include "kit/gui/CollectionView.h"

namespace kit {
class Animation;
class Label;
class Layer;
}  // namespace kit

// The base of the animated guide pages: a title, a short text, and the hooks
// a host calls: readyAnimations before the page shows, startAnimations when it
// becomes current, reverseAnimations when it stops being current. Every
// chained step of a page tests `stop` before it starts the next one.
class PXGuideViewCell : public kit::CollectionViewCell {
 public:
  // The page's two lines of text; the page clips its pictures to its bounds.
  PXGuideViewCell(std::string reuseIdentifier, const char* title, const char* content);
  ~PXGuideViewCell() override;

  virtual void readyAnimations() {}
  virtual void startAnimations() { stop = false; }
  virtual void stopAnimations() { stop = true; }
  virtual void reverseAnimations() {}

  kit::Label* headerTitleLabel() const { return headerTitleLabel_; }
  kit::Label* headerContentLabel() const { return headerContentLabel_; }

  bool stop = false;

 protected:
  // Adds `animation` to `target`; when it stops, animationDidStop gets it, with
  // `index` readable through stepIndex.
  void addIndexedStep(kit::Layer* target, std::unique_ptr<kit::Animation> animation, int index);
  // The index addIndexedStep gave `animation`; -1 for none.
  static int stepIndex(const kit::Animation& animation);
  virtual void animationDidStop(kit::Animation& /*animation*/, bool /*finished*/) {}
  // Adds `animation` to `target`; `next` runs when it stops while the page goes
  // on, and with `onlyFinished` only when it ran to its end.
  void addStep(kit::Layer* target, std::unique_ptr<kit::Animation> animation, std::function<void()> next,
               bool onlyFinished);

 private:
  kit::Label* headerTitleLabel_ = nullptr;
  kit::Label* headerContentLabel_ = nullptr;
};
