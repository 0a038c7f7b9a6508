#include "kit/testing/ViewTreeDump.h"

#include <cstdio>
#include <vector>

#include "kit/gui/Button.h"
#include "kit/gui/Layer.h"
#include "kit/gui/View.h"

namespace kit::testing {

namespace {

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v == 0 ? 0.0 : v);
  return buffer;
}

void layerFields(const Layer& layer, std::vector<std::string>& fields) {
  if (layer.isHidden()) fields.push_back("hidden");
  if (layer.opacity() < 1) fields.push_back("alpha=" + number(layer.opacity()));
  if (!layer.backgroundColor().isClear()) fields.push_back("bg=" + layer.backgroundColor().toString());
  if (layer.masksToBounds()) fields.push_back("clips");
  if (layer.cornerRadius() > 0) fields.push_back("radius=" + number(layer.cornerRadius()));
  if (layer.borderWidth() > 0) {
    fields.push_back("border=" + number(layer.borderWidth()) + ":" + layer.borderColor().toString());
  }
  if (!layer.transform().isIdentity()) {
    const AffineTransform& t = layer.transform();
    fields.push_back("transform=[" + number(t.a) + "," + number(t.b) + "," + number(t.c) + "," + number(t.d) + "," +
                     number(t.tx) + "," + number(t.ty) + "]");
  }
  if (!layer.contents().isNull()) {
    fields.push_back("contents=" + number(layer.contents().size().width) + "x" +
                     number(layer.contents().size().height));
  }
}

void dumpLayer(const Layer& layer, int depth, std::string& out) {
  std::vector<std::string> fields;
  layerFields(layer, fields);
  layer.describe(fields);
  out += std::string(static_cast<size_t>(depth) * 2, ' ') + "[" + layer.layerClassName() + "] frame=" +
         toString(layer.frame());
  for (const std::string& f : fields) out += " " + f;
  out += "\n";
  for (const auto& sub : layer.sublayers()) dumpLayer(*sub, depth + 1, out);
}

void dumpView(const View& view, int depth, const DumpOptions& options, std::string& out) {
  if (!options.includeHidden && view.isHidden()) return;
  std::vector<std::string> fields;
  if (!view.name().empty()) fields.push_back("name=" + view.name());
  if (view.tag() != 0) fields.push_back("tag=" + std::to_string(view.tag()));
  layerFields(*view.layer(), fields);
  view.describe(fields);
  out += std::string(static_cast<size_t>(depth) * 2, ' ') + view.className() + " frame=" + toString(view.frame());
  for (const std::string& f : fields) out += " " + f;
  out += "\n";
  if (options.includeLayers) {
    for (const auto& sub : view.layer()->sublayers()) dumpLayer(*sub, depth + 1, out);
  }
  auto* button = dynamic_cast<const Button*>(&view);
  for (const auto& child : view.subviews()) {
    // A button's own title label and image view are in its fields already.
    if (button && button->isPartOfButton(child.get())) continue;
    dumpView(*child, depth + 1, options, out);
  }
}

}  // namespace

std::string dumpViewTree(const View& root, DumpOptions options) {
  std::string out;
  dumpView(root, 0, options, out);
  return out;
}

}  // namespace kit::testing
