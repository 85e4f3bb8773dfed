// A picture box: the sunken border, the picture unscaled, and the controls it contains
// on the area inside the border.
#include "qt/widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "qt/palette.h"

namespace forms::qt {

PictureWidget::PictureWidget(SceneWindow& window, QWidget* parent, int control)
    : QWidget(parent), window_(&window), control_(control), clientArea_(new QWidget(this)) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Unpainted, so the box shows through; the pointer's moves, presses and releases
  // over it are left unhandled and so reach the box.
  clientArea_->setMouseTracking(true);
  clientArea_->setGeometry(inner());
}

QRect PictureWidget::inner() const {
  const int b = kPictureBorder / kTwipsPerPixel;
  return rect().adjusted(b, b, -b, -b);
}

void PictureWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  clientArea_->setGeometry(inner());
}

void PictureWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  const Control& c = window_->scene().control(control_);
  const QRect outer = rect();
  const QRect inner = this->inner();
  // The sunken border, ring by ring from the outside in: the top-left colour over the
  // whole ring, then the bottom-right one over all of it but the top row and left column.
  QRect ring = outer;
  for (const look::Ring& r : look::kSunkenRings) {
    p.fillRect(ring, colourOf(r.topLeft, palette()));
    p.fillRect(ring.adjusted(1, 1, 0, 0), colourOf(r.bottomRight, palette()));
    ring.adjust(1, 1, -1, -1);
  }
  p.fillRect(inner, colourOf(look::backOf(*c.def), palette()));
  // The picture unscaled from the top-left corner of the inner area, and the lines
  // the box contains, both cut at its edges.
  p.setClipRect(inner);
  const QImage pic = pictureFor(c.picture);
  if (!pic.isNull()) {
    p.drawImage(inner.topLeft(), pic);
  }
  // No focus mark: a picture box shows its picture and nothing over it.
  paintLines(p, window_->scene(), control_, inner.topLeft());
}

void PictureWidget::mouseMoveEvent(QMouseEvent* event) {
  window_->pointerMoved(event->globalPosition().toPoint());
}

void PictureWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = true;
    setFocus(Qt::MouseFocusReason);
  }
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressed_) {
    pressed_ = false;
    if (rect().contains(event->position().toPoint())) {
      window_->clicked(control_);
    }
  }
}

} // namespace forms::qt
