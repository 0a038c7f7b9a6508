#pragma once

#include <string>
#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/View.h"

namespace kit {

// The thin line that shows how far a web page has loaded, as browsers draw it
// under their address bar: a bar of the tint over nothing, which fades out
// shortly after the load is complete (progress 1, or past it for a failure)
// and shows again when the next load reports progress. Main thread only.
class WebPageProgressView : public View {
 public:
  static constexpr double kFadeOutDelay = 0.1;
  static constexpr double kFadeDuration = 0.27;

  WebPageProgressView();

  float progress() const { return progress_; }
  // `animated`: the fade takes its time instead of happening at once.
  void setProgress(float progress, bool animated = false);
  void setProgressTintColor(Color color) { tint_ = color; }

  void draw(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  float progress_ = 0;
  Color tint_ = Color::fromRGB(0x007AFF);
};

}  // namespace kit
