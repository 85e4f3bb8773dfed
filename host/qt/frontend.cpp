// The desktop front end: what it does and lacks on each platform is told in frontend.h.
#include "qt/frontend.h"

#include <QApplication>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

#include "qt/msgbox.h"
#include "qt/platform.h"
#include "qt/text.h"
#include "qt/widgets.h"

namespace forms::qt {

QtFrontend::QtFrontend(std::vector<SceneEntry> catalog, QObject* parent)
    : QObject(parent), runtime_(std::make_unique<Runtime>(std::move(catalog), clock_, random_)) {
  runtime_->attach(*this);
  // The program's own icon is its start-up scene's: the desktop shows it for every
  // window, boxes included, and in its task switcher.
  for (const SceneEntry& e : runtime_->catalog()) {
    if (e.def->name == Runtime::kStartScene && !e.def->icon.empty()) {
      QApplication::setWindowIcon(iconFor(e.def->icon));
    }
  }
  // One precise single-shot timer, always set for the earliest tick the runtime has due.
  scheduler_.setTimerType(Qt::PreciseTimer);
  scheduler_.setSingleShot(true);
  connect(&scheduler_, &QTimer::timeout, this, [this] { runtime_->serviceTimers(); });
}

QtFrontend::~QtFrontend() = default;

SceneWindow* QtFrontend::windowOf(std::string_view scene) const {
  Scene* s = runtime_->find(scene);
  if (s == nullptr) {
    return nullptr;
  }
  const auto it = windows_.find(s);
  return it == windows_.end() ? nullptr : it->second.get();
}

void QtFrontend::created(Scene& scene) {
  auto w = std::make_unique<SceneWindow>(*runtime_, scene);
  SceneWindow* kept = w.get();
  connect(kept, &SceneWindow::keptOnScreen, this, [this, kept] { giveFocusBack(*kept); });
  windows_[&scene] = std::move(w);
}

void QtFrontend::shown(Scene& scene) {
  SceneWindow* w = windows_.at(&scene).get();
  // The runtime's state: the design's at the first show; at a later one, as the
  // player left it, a minimized window brought back as it was before.
  const bool first = !w->isVisible();
  const WindowState state = scene.windowState();
  const bool minimize = first && state == WindowState::Minimized;
  if (minimize && platform().minimizeOnlyOnceMapped) {
    w->minimizeOnceExposed();
    w->show();
  } else if (minimize) {
    w->showMinimized();
  } else if (first && state == WindowState::Maximized) {
    w->showMaximized();
  } else {
    w->show();
  }
  if (!first && w->isMinimized() && state != WindowState::Minimized) {
    // Minimized by the player: a show brings it back as it was, and to the front.
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  }
  if (!minimize && !w->isMinimized()) {
    w->raise();
    w->activateWindow();
    front_ = w;
  }
  w->mirrorFocus();
}

void QtFrontend::giveFocusBack(SceneWindow& kept) {
  // The companion has no input of its own, so it never wants the keyboard again.
  kept.windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus);
  // The scene in front gets the focus back, and with it the top of the stack: the
  // compositor took both from it for the companion. A Wayland client cannot take
  // the focus (an activation request may only mark the window urgent), but a
  // compositor gives it to a window as the window maps, and puts it on top; so the
  // scene's window maps anew, its state untouched.
  if (front_ != nullptr && front_ != &kept && front_->isVisible() && !front_->isMinimized()) {
    front_->hide();
    front_->show();
  }
}

void QtFrontend::destroyed(Scene& scene) {
  const auto it = windows_.find(&scene);
  if (it == windows_.end()) {
    return;
  }
  std::unique_ptr<SceneWindow> w = std::move(it->second);
  windows_.erase(it);
  if (front_ == w.get()) {
    front_ = nullptr;
  }
  w->detach();
  w->hide();
  // The window may be the one whose event is being handled right now.
  w.release()->deleteLater();
}

void QtFrontend::changed(Scene& scene, int control, Property what) {
  const auto it = windows_.find(&scene);
  if (it == windows_.end()) {
    return;
  }
  if (what == Property::Focus) {
    it->second->mirrorFocus();
  } else {
    it->second->apply(control, what);
  }
}

void QtFrontend::messageBox(std::string_view title, std::string_view prompt) {
  const Scene* from = runtime_->handlerScene();
  const auto opener = from != nullptr ? windows_.find(from) : windows_.end();
  BoxRequest request;
  request.title = qs(title);
  request.prompt = qs(prompt);
  request.opener = opener != windows_.end() ? opener->second.get() : nullptr;
  request.isScene = [this](QWindow* w) {
    return std::any_of(windows_.begin(), windows_.end(), [w](const auto& sw) {
      return sw.second->isVisible() && sw.second->windowHandle() == w;
    });
  };
  request.onOpen = onBox;
  // Input already on its way when the player closes the box reaches the scenes
  // before the box's handler has returned: from now on the runtime keeps it.
  request.answered = [this] { runtime_->boxAnswered(); };
  runMessageBox(request);
}

void QtFrontend::beep() {
  beeper_.beep();
  if (onBeep) {
    onBeep();
  }
}

void QtFrontend::timersChanged() {
  const auto due = runtime_->nextDue();
  if (!due) {
    scheduler_.stop();
    return;
  }
  const auto wait = *due - clock_.now();
  const auto ms = wait.count() <= 0
                      ? 0
                      : static_cast<int>(std::ceil(std::chrono::duration<double, std::milli>(wait).count()));
  scheduler_.start(ms);
}

void QtFrontend::ended() {
  scheduler_.stop();
  if (quitOnEnd_) {
    QCoreApplication::exit(0);
  }
}

} // namespace forms::qt
