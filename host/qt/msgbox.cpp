#include "qt/msgbox.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <memory>

#include "qt/platform.h"

namespace forms::qt {

namespace {

// Wide enough for the window manager to show the game's title whole: a short prompt
// alone would make the box so narrow that the title is cut to "ボ… 01". The title
// bar's own face is the desktop's; allow for a larger bold one, and for the bar's
// icon and buttons.
void makeRoomForTitle(QMessageBox& box) {
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  titleFont.setPixelSize(titleFont.pixelSize() * 5 / 4);
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 128;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    // The layout owns the spacer from here on.
    auto spacer = std::make_unique<QSpacerItem>(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    grid->addItem(spacer.release(), grid->rowCount(), 0, 1, grid->columnCount());
  }
}

// Enter, Return and Escape answer the box as the key comes up, not as it goes down
// (Space on OK does so already). A screen reader learns which window is in front
// from the key events it is shown: a release that came after the box had gone
// would make it take the window that follows for one it has already presented,
// and say nothing of it.
class AnswerOnRelease final : public QObject {
public:
  explicit AnswerOnRelease(QMessageBox& box) : box_(&box) {
    box.installEventFilter(this);
    box.button(QMessageBox::Ok)->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
      return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Escape) {
      return false;
    }
    QAbstractButton* ok = box_->button(QMessageBox::Ok);
    if (event->type() == QEvent::KeyPress) {
      if (!key->isAutoRepeat()) {
        held_ = key->key();
        ok->setDown(true);
      }
    } else if (!key->isAutoRepeat() && key->key() == held_) {
      held_ = 0;
      ok->setDown(false);
      ok->click();
    }
    return true;
  }

private:
  QMessageBox* box_;
  int held_ = 0; // the key pressed on the box and not yet released
};

} // namespace

void runMessageBox(const BoxRequest& request) {
  QMessageBox box;
  box.setWindowTitle(request.title);
  box.setText(request.prompt);
  box.setIcon(QMessageBox::NoIcon);
  box.setStandardButtons(QMessageBox::Ok);
  // Enter and Escape both close it, as OK does.
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  // A plain OK, without the tick some styles put on it.
  box.button(QMessageBox::Ok)->setIcon(QIcon());
  const AnswerOnRelease onRelease(box);
  box.setWindowModality(Qt::ApplicationModal);
  const Platform& can = platform();
  if (can.compositorPlaces && request.opener != nullptr && request.opener->isVisible()) {
    // As the dialog of the scene whose handler opens it, the box opens over that
    // scene where compositors place dialogs so.
    box.winId();
    box.windowHandle()->setTransientParent(request.opener->windowHandle());
  }
  makeRoomForTitle(box);
  if (request.onOpen) {
    request.onOpen(box);
  }
  // Modal through its modality, in a loop of its own rather than exec(), so that it
  // can be shown anew without ending the wait.
  QEventLoop wait;
  QObject::connect(&box, &QDialog::finished, &wait, [&request, &wait] {
    if (request.answered) {
      request.answered();
    }
    wait.quit();
  });
  if (can.mayRaiseOverBox) {
    // A scene raised over the box would bury it, and the game would be stuck
    // behind it. Mapped anew, the box comes back in front with the keyboard.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &box, [&request, &box](QWindow* now) {
      if (request.isScene && request.isScene(now) && box.isVisible()) {
        box.hide();
        box.show();
      }
    });
  }
  box.show();
  wait.exec(QEventLoop::DialogExec);
}

} // namespace forms::qt
