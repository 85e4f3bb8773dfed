/*
 * Drives the runtime as a scripted player would, for tests: a virtual clock, a scripted random
 * source and the runtime it feeds. Each input method finds the scene by name, turns a point or
 * control name into a control index through the model's hit test, and hands it to one of the
 * runtime's entry points, which decide whether it counts. The runtime calls back through the
 * Frontend overrides, which record a log of loads, shows, unloads, boxes and the end. Message
 * boxes are answered synchronously by the caller's callbacks, and time passes only in advance().
 */
#include "headless/headless.h"

#include <algorithm>
#include <cmath>

namespace forms {

// Every draw is counted, scripted or not; pushed values come out in order, then the fallback takes
// over for good.
float ScriptedRandom::next() {
  ++drawn_;
  if (pos_ < values_.size()) {
    return values_[pos_++];
  }
  return fallback_.next();
}

// clock_ and random_ are declared before runtime_, so they exist before the runtime is built with
// references to them.
Headless::Headless(std::vector<SceneEntry> catalog)
    : runtime_(std::make_unique<Runtime>(std::move(catalog), clock_, random_)) {
  runtime_->attach(*this);
  runtime_->setWorkArea(kWorkArea);
}

Headless::~Headless() = default;

double Headless::nowMs() const { return std::chrono::duration<double, std::milli>(clock_.now()).count(); }

// Each due tick sets the clock to its own time before it is serviced. Example: at 0, advance(100)
// with a tick due every 40 ms services ticks at 40 and 80, then leaves the clock at 100.
void Headless::advance(double ms) {
  const Time target =
      clock_.now() + std::chrono::duration_cast<Time>(std::chrono::duration<double, std::milli>(ms));
  while (!ended_) {
    const auto due = runtime_->nextDue();
    // A tick overdue (held while a box stood open past the target, say) comes now.
    if (!due || std::max(*due, clock_.now()) > target) {
      break;
    }
    // The clock never moves back, even when a box callback has already pushed it past the tick's
    // due time.
    clock_.set(std::max(clock_.now(), *due));
    runtime_->serviceTimers();
  }
  // A box callback during servicing may have moved the clock beyond target; then it stays there.
  clock_.set(std::max(clock_.now(), target));
}

namespace {

// The pointer reached the scene, whatever the control under it takes.
bool reached(Answer a) { return a == Answer::Taken || a == Answer::Kept || a == Answer::NotTaken; }
// Kept counts as taken; NotTaken reached the scene but nothing used the input, so keys and typing
// report false for it.
bool took(Answer a) { return a == Answer::Taken || a == Answer::Kept; }

} // namespace

int Headless::controlAt(const Scene& s, PointF p) const {
  const Size size = s.clientSize();
  return hitTest(s.controls(), size.width, size.height, p);
}

bool Headless::moveTo(std::string_view scene, PointF p) {
  Scene* s = runtime_->find(scene);
  return s != nullptr && reached(runtime_->mouseMove(s->serial(), controlAt(*s, p)));
}

bool Headless::click(std::string_view scene, PointF p) {
  Scene* s = runtime_->find(scene);
  if (s == nullptr) {
    return false;
  }
  // The press puts the focus on what it lands on, the release clicks it.
  const SceneId id = s->serial();
  const int hit = controlAt(*s, p);
  runtime_->focus(id, hit);
  return reached(runtime_->click(id, hit));
}

bool Headless::click(std::string_view scene, std::string_view control) {
  Scene* s = runtime_->find(scene);
  if (s == nullptr) {
    return false;
  }
  const int i = s->def().indexOf(control);
  if (i < 0) {
    return false;
  }
  const Size size = s->clientSize();
  const RectF r = visibleRect(s->controls(), i, size.width, size.height);
  // An unknown name, a fully clipped control or a hidden one or hidden container gives false
  // without any input.
  if (r.empty() || !forms::isShown(s->controls(), i)) {
    return false;
  }
  // The click goes through the point path, so whatever lies on top at the centre takes it.
  // Example: a rectangle from 100 to 300 is clicked at 200.
  return click(scene, PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

bool Headless::key(std::string_view scene, Key k) {
  Scene* s = runtime_->find(scene);
  return s != nullptr && took(runtime_->key(s->serial(), k));
}

bool Headless::type(std::string_view scene, std::string_view text) {
  Scene* s = runtime_->find(scene);
  if (s == nullptr || s->focus() < 0) {
    return false;
  }
  const Control& c = s->control(s->focus());
  // The runtime is given the whole new text: a box holding "12" typed "3" receives "123".
  return took(runtime_->typed(s->serial(), s->focus(), c.text + std::string(text)));
}

bool Headless::setWindowState(std::string_view scene, WindowState state) {
  Scene* s = runtime_->find(scene);
  return s != nullptr && took(runtime_->windowStateChanged(s->serial(), state));
}

bool Headless::close(std::string_view scene) {
  Scene* s = runtime_->find(scene);
  return s != nullptr && took(runtime_->closeRequested(s->serial()));
}

bool Headless::isShown(std::string_view name) const {
  const Scene* s = runtime_->find(name);
  return s != nullptr && s->visible();
}

std::string Headless::text(std::string_view scene, std::string_view control) const {
  Scene* s = runtime_->find(scene);
  if (s == nullptr) {
    return {};
  }
  const int i = s->def().indexOf(control);
  return i < 0 ? std::string{} : s->control(i).text;
}

std::string Headless::focused(std::string_view scene) const {
  Scene* s = runtime_->find(scene);
  if (s == nullptr) {
    return {};
  }
  return s->focus() < 0 ? std::string{} : std::string(s->control(s->focus()).name());
}

std::vector<std::string> Headless::shownScenes() const {
  std::vector<std::string> out;
  for (Scene* s : runtime_->loaded()) {
    if (s->visible()) {
      out.emplace_back(s->name());
    }
  }
  return out;
}

void Headless::created(Scene& scene) { log_.push_back("load " + std::string(scene.name())); }

void Headless::shown(Scene& scene) { log_.push_back("show " + std::string(scene.name())); }

void Headless::destroyed(Scene& scene) { log_.push_back("unload " + std::string(scene.name())); }

void Headless::changed(Scene& /*scene*/, int /*control*/, Property /*what*/) {}

void Headless::messageBox(std::string_view /*title*/, std::string_view prompt) {
  std::string p(prompt);
  log_.push_back("box " + p);
  boxes_.push_back(p);
  // boxIsOpen() is true only while onBox runs.
  boxOpen_ = true;
  if (onBox) {
    onBox(p);
  }
  // The runtime learns of the answer before onBoxAnswered runs, so input given in that callback
  // arrives after the box has closed.
  boxOpen_ = false;
  runtime_->boxAnswered();
  if (onBoxAnswered) {
    onBoxAnswered(p);
  }
}

void Headless::ended() {
  // Stops advance() from servicing any further ticks.
  ended_ = true;
  log_.push_back("end");
}

} // namespace forms
