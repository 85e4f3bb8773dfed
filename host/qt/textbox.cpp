// A text box: Qt's line edit, each edit handed to the runtime.
#include "qt/widgets.h"

#include <QMouseEvent>

#include "qt/fonts.h"
#include "qt/text.h"

namespace forms::qt {

TextWidget::TextWidget(SceneWindow& window, QWidget* parent, int control)
    : QLineEdit(parent), window_(&window) {
  const Control& c = window.scene().control(control);
  setMouseTracking(true);
  setFont(fontFor(c.def->font));
  setText(qs(c.text));
  connect(this, &QLineEdit::textEdited, this,
          [this, control](const QString& t) { window_->edited(control, t); });
}

void TextWidget::mouseMoveEvent(QMouseEvent* event) {
  QLineEdit::mouseMoveEvent(event);
  window_->pointerMoved(event->globalPosition().toPoint());
}

} // namespace forms::qt
