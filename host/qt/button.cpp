// A command button: Qt's own push button, with Enter and Space as the runtime's keys.
#include "qt/widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "qt/fonts.h"
#include "qt/text.h"

namespace forms::qt {

ButtonWidget::ButtonWidget(SceneWindow& window, QWidget* parent, int control)
    : QPushButton(parent), window_(&window), control_(control) {
  const Control& c = window.scene().control(control);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAutoDefault(false);
  setFont(fontFor(c.def->font));
  setText(qs(c.caption));
  connect(this, &QPushButton::clicked, this, [this, control] { window_->clicked(control); });
}

void ButtonWidget::mouseMoveEvent(QMouseEvent* event) {
  QPushButton::mouseMoveEvent(event);
  window_->pointerMoved(event->globalPosition().toPoint());
}

void ButtonWidget::keyPressEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    window_->keyed(control_, Key::Enter);
    return;
  }
  // Space shows the button down until the key is released.
  QPushButton::keyPressEvent(event);
}

void ButtonWidget::keyReleaseEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat() && event->key() == Qt::Key_Space && isDown()) {
    setDown(false);
    window_->keyed(control_, Key::Space);
    return;
  }
  QPushButton::keyReleaseEvent(event);
}

} // namespace forms::qt
