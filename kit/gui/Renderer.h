#pragma once

#include "kit/gui/Image.h"

namespace kit {

class Layer;
class Painter;
class View;

// Draws view trees with cairo: each view's layer (shadow, background,
// contents, the view's own draw(), sublayers and subviews in stacking order,
// border), clipped and faded as its layer says. Main thread only.
namespace Renderer {

// Draws `view` and its subtree in its superview's coordinates.
void renderView(Painter& painter, const View& view);
// Draws the subtree of `view` in its own bounds' coordinates (not its frame).
void renderContents(Painter& painter, const View& view);
void renderLayer(Painter& painter, const Layer& layer);

// The view's bounds as an image at `scale` (the view's own position and
// transform ignored). An opaque image starts black, others transparent.
Image renderToImage(const View& view, double scale, bool opaque = false);

// The main screen as it is seen: every visible window of the application,
// back to front, over black, at `scale` pixels per point. Pending layout is
// done first.
Image renderScreen(double scale);

}  // namespace Renderer
}  // namespace kit
