// View animations: the block's changes apply at once; each view whose
// animatable properties changed gets an animation on its layer, and the
// completion runs when all of them have stopped.
#include <algorithm>
#include <memory>

#include "kit/base/MainQueue.h"
#include "kit/gui/Animation.h"
#include "kit/gui/View.h"

namespace kit {

namespace {

struct Transaction {
  std::vector<Layer*> layers;
};

Transaction* currentTransaction = nullptr;
int withoutAnimationDepth = 0;
uint64_t animationCounter = 0;

TimingFunction timingFor(AnimationOptions::Curve curve) {
  switch (curve) {
    case AnimationOptions::Curve::kEaseInOut: return TimingFunction::kEaseInEaseOut;
    case AnimationOptions::Curve::kEaseIn: return TimingFunction::kEaseIn;
    case AnimationOptions::Curve::kEaseOut: return TimingFunction::kEaseOut;
    case AnimationOptions::Curve::kLinear: return TimingFunction::kLinear;
  }
  return TimingFunction::kEaseInEaseOut;
}

}  // namespace

namespace internal {
void layerWillBeDestroyed(Layer* layer) {
  if (currentTransaction) std::erase(currentTransaction->layers, layer);
}
}  // namespace internal

void View::touchedByAnimation() {
  if (!currentTransaction || withoutAnimationDepth > 0) return;
  Layer* layer = layer_.get();
  if (std::find(currentTransaction->layers.begin(), currentTransaction->layers.end(), layer) ==
      currentTransaction->layers.end()) {
    currentTransaction->layers.push_back(layer);
  }
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion,
                   AnimationOptions options) {
  Transaction transaction;
  Transaction* outer = currentTransaction;
  currentTransaction = &transaction;
  if (changes) changes();
  currentTransaction = outer;

  if (transaction.layers.empty() || duration <= 0) {
    if (completion) {
      // Nothing to animate: the completion still comes on a later turn, finished.
      MainQueue::postDelayed(kit::seconds(std::max(0.0, options.delay)),
                             [completion = std::move(completion)] { completion(true); });
    }
    return;
  }
  struct Pending {
    size_t left;
    bool finished = true;
    std::function<void(bool)> completion;
  };
  auto pending = std::make_shared<Pending>(Pending{transaction.layers.size(), true, std::move(completion)});
  const std::string key = "kit.viewAnimation." + std::to_string(++animationCounter);
  for (Layer* layer : transaction.layers) {
    auto animation = std::make_unique<BasicAnimation>("kit.view");
    animation->duration = duration;
    if (options.delay > 0) animation->beginTime = Animation::mediaTime() + options.delay;
    animation->timingFunction = timingFor(options.curve);
    animation->onStop = [pending](Animation&, bool finished) {
      pending->finished = pending->finished && finished;
      if (--pending->left == 0 && pending->completion) {
        auto done = std::move(pending->completion);
        done(pending->finished);
      }
    };
    layer->addAnimation(std::move(animation), key);
  }
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
  ++withoutAnimationDepth;
  if (changes) changes();
  --withoutAnimationDepth;
}

}  // namespace kit
