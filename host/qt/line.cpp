// Lines: drawn onto their container's surface, the window's or a picture box's.
#include "qt/widgets.h"

#include <QPainter>
#include <QPen>

namespace forms::qt {

void paintLines(QPainter& p, const Scene& scene, int container, QPoint origin) {
  p.save();
  const look::Rgb ink = look::kLineColour;
  p.setPen(QPen(QColor(ink.r, ink.g, ink.b), look::kLinePixels));
  for (const Control& c : scene.controls()) {
    if (c.kind() != Kind::Line || c.container != container) {
      continue;
    }
    const auto& d = *c.def;
    p.drawLine(origin + QPoint(px(d.x1), px(d.y1)), origin + QPoint(px(d.x2), px(d.y2)));
  }
  p.restore();
}

} // namespace forms::qt
