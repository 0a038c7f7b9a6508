#include "kit/gui/Renderer.h"

#include <cairo.h>

#include <algorithm>

#include "kit/gui/Application.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Screen.h"
#include "kit/gui/View.h"
#include "kit/gui/Window.h"

namespace kit::Renderer {

namespace {

bool invisible(const Layer& layer) { return layer.isHidden() || layer.opacity() <= 0; }

void applyPlacement(Painter& painter, const Layer& layer) {
  const Rect b = layer.bounds();
  painter.translate(layer.position().x, layer.position().y);
  if (!layer.transform().isIdentity()) painter.concat(layer.transform());
  painter.translate(-b.width / 2 - b.x, -b.height / 2 - b.y);
}

void drawShadow(Painter& painter, const Layer& layer) {
  if (layer.shadowOpacity() <= 0) return;
  const Rect b = layer.bounds();
  const Size o = layer.shadowOffset();
  const Color c = layer.shadowColor().withAlpha(layer.shadowColor().a * layer.shadowOpacity());
  painter.save();
  painter.translate(o.width, o.height);
  // A soft edge made of a few widening, fading outlines.
  const int steps = std::max(1, static_cast<int>(layer.shadowRadius()));
  for (int i = steps; i >= 1; --i) {
    const double grow = i;
    const Color ci = c.withAlpha(c.a / static_cast<float>(steps + 1));
    if (layer.shadowPath()) {
      painter.strokePath(*layer.shadowPath(), ci, grow * 2, LineCap::kRound, LineJoin::kRound);
    } else {
      painter.fillRoundedRect(b.insetBy(-grow, -grow), layer.cornerRadius() + grow, ci);
    }
  }
  if (layer.shadowPath()) {
    painter.fillPath(*layer.shadowPath(), c);
  } else if (!layer.backgroundColor().isClear() || !layer.contents().isNull()) {
    painter.fillRoundedRect(b, layer.cornerRadius(), c);
  }
  painter.restore();
}

void drawBody(Painter& painter, const Layer& layer, const View* view) {
  const Rect b = layer.bounds();
  drawShadow(painter, layer);
  const bool rounded = layer.cornerRadius() > 0;
  painter.save();
  if (layer.masksToBounds()) {
    if (rounded) painter.clipRoundedRect(b, layer.cornerRadius()); else painter.clipRect(b);
  }
  if (!layer.backgroundColor().isClear()) {
    if (rounded) painter.fillRoundedRect(b, layer.cornerRadius(), layer.backgroundColor());
    else painter.fillRect(b, layer.backgroundColor());
  }
  if (!layer.contents().isNull()) {
    const Image& image = layer.contents();
    Size s = image.size();
    if (layer.contentsScale() > 0 && layer.contentsScale() != image.scale()) {
      s = {image.pixelWidth() / layer.contentsScale(), image.pixelHeight() / layer.contentsScale()};
    }
    painter.drawImage(image, contentsRect(layer.contentsGravity(), s, b));
  }
  if (view) {
    painter.save();
    const_cast<View*>(view)->draw(painter);
    painter.restore();
  } else {
    const_cast<Layer&>(layer).drawInContext(painter);
  }
  // Sublayers and subviews, merged by when they were put in front.
  const auto& sublayers = layer.sublayers();
  static const std::vector<std::unique_ptr<View>> kNoViews;
  const auto& subviews = view ? view->subviews() : kNoViews;
  size_t i = 0, j = 0;
  while (i < sublayers.size() || j < subviews.size()) {
    const bool takeLayer = j == subviews.size() ||
                           (i < sublayers.size() && sublayers[i]->stackingOrder() < subviews[j]->stackingOrder());
    if (takeLayer) {
      renderLayer(painter, *sublayers[i++]);
    } else {
      const View& subview = *subviews[j++];
      if (view->mayShowSubview(subview)) renderView(painter, subview);
    }
  }
  painter.restore();
  if (layer.borderWidth() > 0 && !layer.borderColor().isClear() && b.width > 0 && b.height > 0) {
    const double w = layer.borderWidth();
    // The border lies inside the bounds: a layer no wider or higher than two
    // borders is all border, and one of no size shows none.
    if (b.width <= 2 * w || b.height <= 2 * w) {
      painter.fillRoundedRect(b, layer.cornerRadius(), layer.borderColor());
    } else {
      painter.strokeRoundedRect(b.insetBy(w / 2, w / 2), std::max(0.0, layer.cornerRadius() - w / 2),
                                layer.borderColor(), w);
    }
  }
}

// Draws the layer faded by its opacity, placed in its superlayer's coordinates
// or, when not `placed`, in its own bounds' coordinates.
void renderFaded(Painter& painter, const Layer& layer, const View* view, bool placed) {
  if (invisible(layer)) return;
  painter.save();
  if (placed) {
    applyPlacement(painter, layer);
  } else {
    painter.translate(-layer.bounds().x, -layer.bounds().y);
  }
  const bool faded = layer.opacity() < 1;
  if (faded) painter.beginTransparencyLayer();
  drawBody(painter, layer, view);
  if (faded) painter.endTransparencyLayer(layer.opacity());
  painter.restore();
}

}  // namespace

void renderView(Painter& painter, const View& view) { renderFaded(painter, *view.layer(), &view, true); }

void renderLayer(Painter& painter, const Layer& layer) { renderFaded(painter, layer, layer.view(), true); }

void renderContents(Painter& painter, const View& view) { renderFaded(painter, *view.layer(), &view, false); }

Image renderToImage(const View& view, double scale, bool opaque) {
  const Size size = view.bounds().size();
  ImageContext context(size, scale);
  if (!context.isValid()) return {};
  if (opaque) {
    context.painter().fillRect({0, 0, size.width, size.height}, Color::black());
  }
  renderContents(context.painter(), view);
  return context.takeImage();
}

Image renderScreen(double scale) {
  // Layout asked for since the last frame happens before the frame is drawn,
  // or views would show their old frames (a label sized for one line).
  for (Window* window : Application::shared().windows()) window->layoutIfNeeded();
  const Size size = Screen::main().bounds().size();
  ImageContext context(size, scale);
  if (!context.isValid()) return {};
  context.painter().fillRect({0, 0, size.width, size.height}, Color::black());
  // Windows are placed in screen coordinates, as views in their superview's.
  for (const Window* window : Application::shared().windows()) renderView(context.painter(), *window);
  return context.takeImage();
}

}  // namespace kit::Renderer
