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

namespace {

bool isEnter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

// Enter, like Space, shows the button down and clicks it as the key comes up. The
// next window then comes only once the key is up: a screen reader that saw the
// key released after it came would take it for a window already presented, and
// leave it unsaid.
void ButtonWidget::keyPressEvent(QKeyEvent* event) {
  if (isEnter(event)) {
    if (!event->isAutoRepeat()) {
      setDown(true);
    }
    return;
  }
  QPushButton::keyPressEvent(event);
}

void ButtonWidget::keyReleaseEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat() && (isEnter(event) || event->key() == Qt::Key_Space) && isDown()) {
    setDown(false);
    window_->keyed(control_, isEnter(event) ? Key::Enter : Key::Space);
    return;
  }
  QPushButton::keyReleaseEvent(event);
}

} // namespace forms::qt
