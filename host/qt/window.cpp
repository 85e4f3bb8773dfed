// A scene's window: one widget per control, placed and stacked as the model has them,
// and the player's input on any of them handed to the runtime.
#include "qt/widgets.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include "qt/accessible.h"
#include "qt/palette.h"
#include "qt/platform.h"
#include "qt/text.h"

namespace forms::qt {

namespace {

constexpr const char* kControlProperty = "formsControl";

} // namespace

SceneWindow::SceneWindow(Runtime& runtime, Scene& scene)
    : runtime_(&runtime), scene_(&scene), id_(scene.serial()) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMouseTracking(true);
  // Qt falls back to the program's name for an empty title; a lone blank keeps the bar empty.
  setWindowTitle(scene.def().caption.empty() ? QStringLiteral(" ") : qs(scene.def().caption));
  setObjectName(qs(scene.name()));
  if (!scene.def().icon.empty()) {
    setWindowIcon(iconFor(scene.def().icon));
  }
  QPalette pal = palette();
  pal.setColor(QPalette::Window, colourOf(look::backOf(scene.def()), pal));
  setPalette(pal);
  setAutoFillBackground(true);
  const SceneDef& d = scene.def();
  setGeometry(px(d.left), px(d.top), px(d.width), px(d.height));
  if (d.state == WindowState::Maximized && platform().mayIgnoreMaximize) {
    // Some compositors have no maximize (sway keeps a floating window at the size
    // it asks for): there the window still opens as large as the screen, so that
    // every can placed beyond the design size can be reached. Where the window is
    // maximized, this size only comes back when the player restores it.
    resize(screen()->availableSize());
  }
  build();
  minimizeAnswer_.setSingleShot(true);
  connect(&minimizeAnswer_, &QTimer::timeout, this, &SceneWindow::checkMinimized);
}

void SceneWindow::build() {
  const auto& controls = scene_->controls();
  widgets_.assign(controls.size(), nullptr);
  // Containers first, so every child finds its parent widget.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const Control& c = controls[i];
      const bool contained = c.container >= 0;
      if (contained != (pass == 1)) {
        continue;
      }
      QWidget* parent = this;
      if (contained) {
        if (auto* box = qobject_cast<PictureWidget*>(widgets_[static_cast<std::size_t>(c.container)])) {
          parent = box->clientArea();
        }
      }
      const int idx = static_cast<int>(i);
      QWidget* w = nullptr;
      switch (c.kind()) {
      case Kind::PictureBox:
        w = new PictureWidget(*this, parent, idx);
        break;
      case Kind::Label:
        w = new LabelWidget(*this, parent, idx);
        break;
      case Kind::CommandButton:
        w = new ButtonWidget(*this, parent, idx);
        break;
      case Kind::TextBox:
        w = new TextWidget(*this, parent, idx);
        break;
      case Kind::Timer:
      case Kind::Line:
        break;
      }
      if (w != nullptr) {
        // A press the control does not take is nobody's: the model gives the pointer
        // to the control on top, never to its container beneath.
        w->setAttribute(Qt::WA_NoMousePropagation);
        w->installEventFilter(this);
        w->setProperty(kControlProperty, idx);
        w->setObjectName(qs(c.name()));
        widgets_[i] = w;
        place(idx);
        w->setVisible(c.visible);
      }
    }
  }
  restack();
  linkLabels(*this);
  // Tab order follows TabIndex, for the screen reader and the platform; the keys
  // themselves go to the runtime.
  QWidget* prev = nullptr;
  for (int i : tabOrder(controls)) {
    QWidget* w = widgets_[static_cast<std::size_t>(i)];
    if (prev != nullptr) {
      QWidget::setTabOrder(prev, w);
    }
    prev = w;
  }
}

void SceneWindow::place(int control) {
  // Relative to the container's client area: the window's, or a picture box's inside its border.
  QWidget* w = widgets_[static_cast<std::size_t>(control)];
  const Control& c = scene_->control(control);
  w->setGeometry(px(c.left), px(c.top), px(c.width), px(c.height));
}

void SceneWindow::restack() {
  // Lowest first, so each raise puts the next control above the ones before it.
  for (int i : stackingOrder(scene_->controls())) {
    if (QWidget* w = widgets_[static_cast<std::size_t>(i)]) {
      w->raise();
    }
  }
}

QWidget* SceneWindow::widgetFor(int control) const {
  if (control < 0 || static_cast<std::size_t>(control) >= widgets_.size()) {
    return nullptr;
  }
  return widgets_[static_cast<std::size_t>(control)];
}

int SceneWindow::controlAt(QPoint clientPos) const {
  for (QWidget* w = childAt(clientPos); w != nullptr && w != this; w = w->parentWidget()) {
    const QVariant v = w->property(kControlProperty);
    if (v.isValid()) {
      return v.toInt();
    }
  }
  return -1;
}

void SceneWindow::apply(int control, Property what) {
  QWidget* w = widgetFor(control);
  if (w == nullptr) {
    return;
  }
  const Control& c = scene_->control(control);
  const bool wasHidden = w->isHidden();
  switch (what) {
  case Property::Visible:
    w->setVisible(c.visible);
    break;
  case Property::Position:
    place(control);
    break;
  case Property::Text:
    if (auto* t = qobject_cast<QLineEdit*>(w); t != nullptr && t->text() != qs(c.text)) {
      t->setText(qs(c.text));
    }
    break;
  case Property::Caption:
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      b->setText(qs(c.caption));
    }
    w->update();
    break;
  case Property::Picture:
    w->update();
    break;
  case Property::Focus:
    mirrorFocus();
    break;
  }
  announceChange(*w, what, wasHidden);
}

void SceneWindow::mirrorFocus() {
  if (QWidget* w = widgetFor(scene_->focus())) {
    if (focusWidget() != w) {
      w->setFocus(Qt::OtherFocusReason);
    }
  } else if (QWidget* f = focusWidget()) {
    f->clearFocus();
  }
}

WindowState SceneWindow::stateOf(Qt::WindowStates states) {
  if (states.testFlag(Qt::WindowMinimized)) {
    return WindowState::Minimized;
  }
  if (states.testFlag(Qt::WindowMaximized) || states.testFlag(Qt::WindowFullScreen)) {
    return WindowState::Maximized;
  }
  return WindowState::Normal;
}

bool SceneWindow::focusNextPrevChild(bool next) {
  // From the control that has Qt's focus (the player may have clicked it); the
  // runtime moves the focus round its order and Qt follows.
  const QVariant v = focusWidget() != nullptr ? focusWidget()->property(kControlProperty) : QVariant();
  if (v.isValid()) {
    runtime_->focus(id_, v.toInt());
  }
  runtime_->key(id_, next ? Key::Tab : Key::BackTab);
  return true;
}

void SceneWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    runtime_->windowStateChanged(id_, stateOf(windowState()));
  }
}

void SceneWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // What the window manager gives a maximized window is the work area here.
  if (!detached_ && isMaximized()) {
    runtime_->setWorkArea({clientWidthTwips(), clientHeightTwips()});
  }
}

void SceneWindow::minimizeOnceExposed() {
  create();
  minimizePending_ = true;
  windowHandle()->installEventFilter(this);
}

bool SceneWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Qt moved its focus itself (a press, the window coming back): the runtime hears it.
    if (const QVariant v = watched->property(kControlProperty); v.isValid()) {
      runtime_->focus(id_, v.toInt());
    }
  }
  if (minimizePending_ && watched == windowHandle() && event->type() == QEvent::Expose &&
      windowHandle()->isExposed()) {
    minimizePending_ = false;
    windowHandle()->removeEventFilter(this);
    // After this expose has painted the window and handed it to the compositor.
    QMetaObject::invokeMethod(this, "minimizeNow", Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void SceneWindow::minimizeNow() {
  showMinimized();
  minimizeAnswer_.start(kMinimizeAnswerMs);
}

void SceneWindow::checkMinimized() {
  if (!detached_ && isActiveWindow()) {
    emit keptOnScreen();
  }
}

void SceneWindow::pointerMoved(QPoint globalPos) {
  // The control under the pointer gets the move, also while a button is held
  // and Qt hands the moves to the widget that took the press; the runtime takes
  // it only where that kind takes a move.
  runtime_->mouseMove(id_, controlAt(mapFromGlobal(globalPos)));
}

void SceneWindow::clicked(int control) { runtime_->click(id_, control); }

void SceneWindow::keyed(int control, Key k) {
  runtime_->focus(id_, control);
  runtime_->key(id_, k);
}

void SceneWindow::edited(int control, const QString& text) {
  runtime_->typed(id_, control, text.toStdString());
}

void SceneWindow::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  const QImage pic = pictureFor(scene_->def().picture);
  if (!pic.isNull()) {
    p.drawImage(QPoint(0, 0), pic);
  }
  paintLines(p, *scene_, -1, QPoint(0, 0));
}

void SceneWindow::mouseMoveEvent(QMouseEvent* event) { pointerMoved(event->globalPosition().toPoint()); }

void SceneWindow::closeEvent(QCloseEvent* event) {
  // The runtime decides: it unloads the scene (and ends the program with the last one).
  event->ignore();
  runtime_->closeRequested(id_);
}

} // namespace forms::qt
