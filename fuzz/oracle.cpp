/*
 * Implements the Oracle, which registers as the runtime's observer for as long as it lives. On
 * each handler start it counts the handler, checks it against the runtime's state, and tracks
 * nesting depth until the handler returns. The player calls boxOpened and boxAnswered around each
 * box, closedToEnd when a close ended the game, and checkAtRest after every event. fail builds a
 * report from the events that note() kept and the tail of the front end's log, passes it to the
 * Failure callback, and aborts.
 */
#include "fuzz/oracle.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

namespace fuzz {

using namespace forms;

namespace {

constexpr std::size_t kRecentEvents = 24;

// A hidden scene with a running timer (interval above zero) can still act, so it counts as
// something still to come.
bool ticking(const Scene& s) {
  return std::any_of(s.controls().begin(), s.controls().end(),
                     [](const Control& c) { return c.kind() == Kind::Timer && c.interval > 0; });
}

// Digits only, with no leading zero except "0" itself: "007" and "" are refused.
bool wholeNumber(std::string_view t) {
  return !t.empty() && (t == "0" || t.front() != '0') &&
         std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Counters the player cannot reach hold only what the game writes into them.
struct HiddenCounter {
  std::string_view scene;
  std::string_view control;
  bool (*holds)(std::string_view);
};
// A row is checked at rest only while its scene is loaded and has that control; otherwise it is
// skipped.
const HiddenCounter kHiddenCounters[] = {
    {"Form4", "Text1", [](std::string_view t) { return t.size() == 1 && t[0] >= '0' && t[0] <= '4'; }},
    {"Form7", "Text1", [](std::string_view t) { return t == "1" || t == "2"; }},
    {"Form7", "Text2", wholeNumber},
    {"Form11", "Text1", [](std::string_view t) { return t.size() == 1 && t[0] >= '1' && t[0] <= '4'; }},
    {"Form13", "Text1", [](std::string_view t) { return t == "Text1"; }},
    {"Form14", "Text1", [](std::string_view t) { return t == "Text1"; }},
};

// A control of -1 stands for the scene itself and is shown as "Form".
std::string nameOf(const Scene& s, int control) {
  std::string out(s.name());
  out += ".";
  out += control < 0 ? std::string("Form") : std::string(s.control(control).name());
  return out;
}

} // namespace

std::string printable(std::string_view t) {
  std::string out;
  // Only the first 40 bytes are shown. Bytes below 0x20 and 0x7F become \xNN, so "\r\n2" shows as
  // "\x0D\x0A2"; bytes from 0x80 up pass unchanged.
  for (char c : t.substr(0, 40)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      std::array<char, 8> buf{};
      std::snprintf(buf.data(), buf.size(), "\\x%02X", u);
      out += buf.data();
    } else {
      out.push_back(c);
    }
  }
  if (t.size() > 40) {
    out += "... (" + std::to_string(t.size()) + " bytes)";
  }
  return out;
}

Oracle::Oracle(Headless& h, const Failure& fail) : h_(h), fail_(&fail) { h_.runtime().observe(this); }

Oracle::~Oracle() { h_.runtime().observe(nullptr); }

void Oracle::handlerStarting(Scene& s, int control, Event e) {
  // Counted before any check, so handlers() includes a handler that breaks a rule.
  ++handlers_;
  const Runtime& rt = h_.runtime();
  if (rt.ended()) {
    fail("a handler started after the end: " + nameOf(s, control));
  }
  // A scene object that is no longer the loaded instance under its name fails here.
  if (rt.find(s.name()) != &s) {
    fail("a handler of a scene that is not loaded: " + nameOf(s, control));
  }
  switch (e) {
  case Event::Timer:
    if (rt.inHandler() || rt.boxOpen()) {
      fail("a tick while a handler runs or a box is open: " + nameOf(s, control));
    }
    if (s.control(control).interval <= 0) {
      fail("a tick of a stopped timer: " + nameOf(s, control));
    }
    break;
  case Event::Click:
  case Event::MouseMove:
    if (rt.inHandler() || rt.boxOpen()) {
      fail("input while a handler runs: " + nameOf(s, control));
    }
    if (!s.visible()) {
      fail("input to a scene that is not on screen: " + nameOf(s, control));
    }
    break;
  case Event::Load:
    if (s.visible()) {
      fail("a load of a scene already on screen: " + nameOf(s, control));
    }
    break;
  }
  // Raised only after the checks; handlerReturned lowers it, and checkAtRest requires zero.
  ++depth_;
}

void Oracle::handlerReturned(Scene& /*s*/, int /*control*/, Event /*e*/) {
  --depth_;
  if (h_.runtime().ended()) {
    // checkAtRest accepts an ended game only when this flag or closedToEnd_ is set.
    endCalled_ = true; // only End ends the game inside a handler
  }
}

void Oracle::boxOpened(const std::string& prompt) {
  // boxAnswered lowers this again, so a value above 1 means a box opened while another was still
  // unanswered.
  ++boxDepth_;
  if (boxDepth_ > 1) {
    fail("a box opened over another: " + prompt);
  }
  const Runtime& rt = h_.runtime();
  if (!rt.boxOpen() || !rt.inHandler() || !h_.boxIsOpen()) {
    fail("a box open outside a handler: " + prompt);
  }
}

bool Oracle::othersLeft(const std::string& name) const {
  // Must be asked before the close, while the target is still loaded; the player does so.
  const Scene* target = h_.scene(name);
  const auto loaded = h_.runtime().loaded();
  return std::any_of(loaded.begin(), loaded.end(),
                     [&](const Scene* s) { return s != target && (s->visible() || ticking(*s)); });
}

void Oracle::closedToEnd(const std::string& name, bool othersWereLeft) {
  if (othersWereLeft) {
    fail("closing " + name + " ended the game with other windows left");
  }
  closedToEnd_ = true;
}

// Everything the game shows and holds, to see that nothing changed.
std::vector<std::string> Oracle::snapshot() {
  // The serial is included, so a scene reloaded with the same texts still differs.
  std::vector<std::string> out;
  for (const Scene* s : h_.runtime().loaded()) {
    std::string scene(s->name());
    scene += "#" + std::to_string(s->serial());
    scene += s->visible() ? " shown" : "";
    out.push_back(std::move(scene));
    for (const Control& c : s->controls()) {
      std::string control = c.text;
      control += "|";
      control += c.caption;
      control += "|";
      control += c.picture;
      control += c.visible ? "" : " hidden";
      out.push_back(std::move(control));
    }
  }
  return out;
}

void Oracle::tryInputWhileBoxOpen(const std::string& prompt) {
  const auto before = snapshot();
  for (const Scene* s : h_.runtime().loaded()) {
    const std::string name(s->name());
    const Size size = s->clientSize();
    const PointF middle{size.width / 2.0, size.height / 2.0};
    // Each front-end call reports whether the input was taken; || stops at the first taken one,
    // which already fails the rule.
    bool taken = h_.moveTo(name, middle) || h_.click(name, middle) || h_.key(name, Key::Space) ||
                 h_.key(name, Key::Tab) || h_.type(name, "1") || h_.close(name);
    for (const Control& c : s->controls()) {
      taken = taken || h_.click(name, c.name());
    }
    if (taken) {
      std::string what = "input reached ";
      what += name;
      what += " while the box " + prompt + " was open";
      fail(what);
    }
  }
  // Catches changes even when every call reported the input as refused.
  if (snapshot() != before) {
    fail("the game changed while the box " + prompt + " was open");
  }
}

void Oracle::checkAtRest() {
  const Runtime& rt = h_.runtime();
  if (depth_ != 0 || boxDepth_ != 0 || rt.inHandler() || rt.boxOpen() || h_.boxIsOpen()) {
    fail("a handler or a box is still open between events");
  }
  const auto loaded = rt.loaded();
  std::set<std::string_view> names;
  for (const Scene* s : loaded) {
    // insert reports false for a name already seen, meaning two loaded instances share it.
    if (!names.insert(s->name()).second) {
      fail("two instances of " + std::string(s->name()));
    }
  }
  if (rt.ended() != h_.hasEnded()) {
    fail("the runtime and the front end disagree on the end");
  }
  if (rt.ended()) {
    if (!loaded.empty()) {
      fail("the game ended with " + std::string(loaded.front()->name()) + " still loaded");
    }
    if (!endCalled_ && !closedToEnd_) {
      fail("the game ended without End or the last window closed");
    }
  } else if (std::none_of(loaded.begin(), loaded.end(),
                          [](const Scene* s) { return s->visible() || ticking(*s); })) {
    fail("the game runs on with no window on screen and nothing to come");
  }
  if (h_.nowMs() < lastMs_) {
    fail("the clock went back");
  }
  // lastMs_ starts at 0, so the first check only requires a non-negative clock.
  lastMs_ = h_.nowMs();
  for (const HiddenCounter& c : kHiddenCounters) {
    const Scene* s = rt.find(c.scene);
    const int i = s == nullptr ? -1 : s->def().indexOf(c.control);
    if (i >= 0) {
      const std::string& t = s->control(i).text;
      if (!c.holds(t)) {
        fail("the hidden counter " + std::string(c.scene) + "." + std::string(c.control) + " holds \"" +
             printable(t) + "\"");
      }
    }
  }
}

void Oracle::note(long event, std::string what) {
  recent_.push_back(std::to_string(event) + ": " + std::move(what));
  // The deque keeps only the last kRecentEvents entries, dropping the oldest first.
  if (recent_.size() > kRecentEvents) {
    recent_.pop_front();
  }
}

void Oracle::fail(const std::string& what) const {
  std::string msg = "broken rule: " + what + "\nlast events:\n";
  for (const auto& r : recent_) {
    msg += "  " + r + "\n";
  }
  msg += "last of the log:\n";
  const auto& log = h_.log();
  // The last 16 lines of the log, or all of them when there are fewer.
  for (std::size_t i = log.size() > 16 ? log.size() - 16 : 0; i < log.size(); ++i) {
    msg += "  " + printable(log[i]) + "\n";
  }
  (*fail_)(msg);
  std::abort(); // a failure handler must not return into the game
}

void abortWith(const std::string& what) {
  // Flushed by hand because abort does not flush stdio buffers.
  std::fputs(what.c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}

} // namespace fuzz
