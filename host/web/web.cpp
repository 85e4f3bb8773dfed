// The browser front end: the runtime and the scenes in WebAssembly, each shown
// scene a window-like element of the page, drawn by page.js.
//
// Does: a window per shown scene at its design position, 15 twips to a CSS
// pixel, with a caption bar, a close box and dragging by the bar; the
// companion's minimized and the cans' maximized window state (a bar at the
// bottom of the page, and the whole page, whose client area scrolls where the
// cans reach past it); controls at their twip rectangles with the model's
// stacking and clipping; every pointer event sent where the model's hit test
// says; the message box, application-modal, blocking its handler through
// Asyncify; timers on one setTimeout to the runtime's next due time,
// performance.now() the clock; the beep through Web Audio; the end of the
// program, with a way to play again. On a phone: a finger is the pointer (held
// and moved over a window, the pointer moving; a tap, a click; a drag the
// browser takes for a scroll, a press that ends without a click), a tap on a
// text box opens the phone's keyboard and its composed text counts once
// committed. The page installs as an app (its manifest and icons), plays
// offline after one visit (a worker keeps its files, versioned by the build),
// and plays opened as a file.
//
// Takes from the runtime, as the other front ends do: whether any input counts.
// Every pointer event, key, edit, close and window state goes to the runtime's one
// gate under the scene's id, which refuses it after the end, while a box is open
// or once the scene has gone, and puts back a refused edit or focus; this file
// only finds the scene's controls for the hit test.
//
// Does not, or differently from the desktop:
// - positions are the page's: a window opens at its design position in the
//   page, not on the screen, moved in just enough to lie on the page, and a
//   maximized one fills the page;
// - where the window just shown does not fit the page (a phone), page.js draws
//   the whole desk smaller, at a scale that keeps the text readable and the
//   pictures' pixels whole device pixels where the screen allows; the pointer
//   still reaches this file in the scene's own pixels;
// - no minimize to a taskbar: a minimized window is a bar at the bottom of the
//   page, which a click restores, and the player cannot minimize or maximize;
// - while a box waits for OK the module is suspended and cannot be called: the
//   page makes everything but the box inert, as the desktop's application-modal
//   box does, so no input arrives as the box closes;
// - the beep sounds only after the first gesture (a click or a key) on the page,
//   as browsers allow; until then the title beeps silently and says so;
// - typed text falls back to the browser's Japanese face for glyphs the game's
//   own texts never use, since the page carries only those.
//
// The page and the module speak by name: every message to the page is one JSON
// object whose "op" names what the page does with it, and the page learns the
// numbers of the pointer events, keys and window states it sends back from the
// first message ("protocol"), made from the model's own enumerations.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>

#include "look/look.h"
#include "runtime/runtime.h"
#include "scenes/scenes.h"
#include "web/message.h"

namespace {

using namespace forms;
using forms::web::Message;

// clang-format off
// Everything the page draws or changes comes through here.
EM_JS(void, page_post, (const char* message), { botoronPage.receive(JSON.parse(UTF8ToString(message))); });
// The one call that waits: it returns when the player has closed the box, and
// Asyncify keeps the handler's stack meanwhile. page.js calls nothing in here
// until it has returned.
EM_ASYNC_JS(void, page_box, (const char* title, const char* prompt), {
  await botoronPage.box(UTF8ToString(title), UTF8ToString(prompt));
});
// clang-format on

void post(const Message& m) { page_post(m.text().c_str()); }

// What the page reports of the pointer over a scene's client area. Cancel ends a
// press without a click: the browser took a finger's drag for itself (a scroll).
enum class Pointer : std::uint8_t { Move, Press, Release, Cancel };

const char* roleName(look::Role role) {
  switch (role) {
  case look::Role::Window:
    return "window";
  case look::Role::WindowText:
    return "window-text";
  case look::Role::Base:
    return "base";
  case look::Role::Text:
    return "text";
  case look::Role::Button:
    return "button";
  case look::Role::ButtonText:
    return "button-text";
  case look::Role::Light:
    return "light";
  case look::Role::Dark:
    return "dark";
  case look::Role::Shadow:
    return "shadow";
  case look::Role::Highlight:
    return "highlight";
  case look::Role::HighlightedText:
    return "highlighted-text";
  }
  return "window";
}

std::string hex(look::Rgb c) {
  constexpr const char* digits = "0123456789abcdef";
  std::string out = "#";
  for (const std::uint8_t v : {c.r, c.g, c.b}) {
    out.push_back(digits[v >> 4U]);
    out.push_back(digits[v & 0xFU]);
  }
  return out;
}

// A role stays a role, so that the page draws it from its scheme, as the desktop does.
std::string css(const look::Paint& p) {
  if (const look::Role* r = std::get_if<look::Role>(&p)) {
    return std::string("var(--role-") + roleName(*r) + ")";
  }
  return hex(std::get<look::Rgb>(p));
}

// {"name": number, ...} for the values of an enumeration, by the names the model gives them.
template <class E, std::size_t N> std::string namesOf(const Named<E> (&table)[N]) {
  std::string out = "{";
  for (const Named<E>& n : table) {
    if (out.size() > 1) {
      out.push_back(',');
    }
    Message::quoteInto(out, n.name);
    out += ":" + std::to_string(static_cast<int>(n.value));
  }
  return out + "}";
}

constexpr Named<Pointer> kPointerNames[] = {{Pointer::Move, "move"},
                                            {Pointer::Press, "press"},
                                            {Pointer::Release, "release"},
                                            {Pointer::Cancel, "cancel"}};

// Whether a number the page sent is one of the values it was told.
template <class E, std::size_t N> bool known(int v, const Named<E> (&table)[N]) {
  return std::any_of(std::begin(table), std::end(table),
                     [v](const Named<E>& n) { return static_cast<int>(n.value) == v; });
}

class WebClock final : public Clock {
public:
  [[nodiscard]] Time now() const override {
    return std::chrono::duration_cast<Time>(std::chrono::duration<double, std::milli>(emscripten_get_now()));
  }
};

Message to(std::string_view op, const Scene& s) {
  Message m(op);
  m.id("serial", s.serial());
  return m;
}

Message to(std::string_view op, const Scene& s, int control) {
  Message m = to(op, s);
  m.integer("index", control);
  return m;
}

class WebFrontend final : public Frontend {
public:
  WebFrontend() : runtime_(scenes::catalog(), clock_, random_) { runtime_.attach(*this); }

  void start() {
    post(Message("protocol")
             .json("kinds", namesOf(kKindNames))
             .json("states", namesOf(kWindowStateNames))
             .json("keys", namesOf(kKeyNames))
             .json("pointer", namesOf(kPointerNames)));
    for (const look::Role r : look::kRoles) {
      post(Message("role").str("name", roleName(r)).str("css", hex(look::classic(r))));
    }
    for (const std::string_view face : look::kNamedFaces) {
      // The page always draws in the faces it carries, whose caption metrics it
      // sets; the player's own faces only lend glyphs that those lack.
      std::string families(look::carriedFor(face).family);
      for (const std::string_view f : look::standIns(face)) {
        if (f != look::carriedFor(face).family) {
          families += ",";
          families += f;
        }
      }
      post(Message("face")
               .str("face", face)
               .str("families", families)
               .flag("isDefault", face == look::kDefaultFont.face));
    }
    post(Message("captionMetrics")
             .number("pitchEm", look::kCaptionLinePitchEm)
             .number("baselineEm", look::kCaptionBaselineEm));
    runtime_.start();
  }

  // Pointer input at a point of a scene's client area, in the scene's own pixels
  // (15 twips each, whatever the page's scale); the client size is the one the
  // page gives it now: a maximized window fills the page, and where its controls
  // reach further it scrolls, so the size is then what it scrolls over and the
  // point is measured from that area's corner.
  void pointer(SceneId id, int what, double x, double y, double width, double height) {
    const Scene* s = runtime_.find(id);
    if (s == nullptr || !known(what, kPointerNames)) {
      return; // its window is already gone
    }
    const int hit =
        hitTest(s->controls(), static_cast<Twips>(width * kTwipsPerPixel),
                static_cast<Twips>(height * kTwipsPerPixel), PointF{x * kTwipsPerPixel, y * kTwipsPerPixel});
    switch (static_cast<Pointer>(what)) {
    case Pointer::Move:
      runtime_.mouseMove(id, hit);
      break;
    case Pointer::Press:
      pressed_ = {id, hit};
      runtime_.focus(id, hit);
      break;
    case Pointer::Release: {
      // A click is a press and a release on the same control, as on the desktop.
      const bool same = pressed_.id == id && pressed_.control == hit;
      pressed_ = {};
      if (same) {
        runtime_.click(id, hit);
      }
      break;
    }
    case Pointer::Cancel:
      pressed_ = {};
      break;
    }
  }

  // A key the runtime gives a meaning to. The control the browser has focused is
  // reported first, should the player have moved it natively.
  void key(SceneId id, int focused, int which) {
    const Scene* s = runtime_.find(id);
    if (!known(which, kKeyNames)) {
      return;
    }
    if (s != nullptr && focused >= 0 && focused != s->focus()) {
      runtime_.focus(id, focused);
    }
    runtime_.key(id, static_cast<Key>(which));
  }

  void typed(SceneId id, int control, std::string text) { runtime_.typed(id, control, std::move(text)); }
  void windowState(SceneId id, int state) {
    if (known(state, kWindowStateNames)) {
      runtime_.windowStateChanged(id, static_cast<WindowState>(state));
    }
  }
  void close(SceneId id) { runtime_.closeRequested(id); }
  void service() { runtime_.serviceTimers(); }

  // After every call from the page: the next tick's time, once the handler that
  // the call ran has returned (boxes and all).
  void settle() {
    if (runtime_.ended()) {
      return;
    }
    const auto due = runtime_.nextDue();
    double ms = -1;
    if (due) {
      ms = std::max(0.0, std::chrono::duration<double, std::milli>(*due - clock_.now()).count());
    }
    post(Message("schedule").number("ms", ms));
  }

  // Frontend
  void created(Scene& scene) override {
    const SceneDef& d = scene.def();
    post(to("scene", scene)
             .str("name", d.name)
             .str("caption", d.caption)
             .integer("left", look::pixels(d.left))
             .integer("top", look::pixels(d.top))
             .integer("width", look::pixels(d.width))
             .integer("height", look::pixels(d.height))
             .str("state", nameOf(d.state))
             .str("back", css(look::backOf(d)))
             .str("picture", pictureOf(d.picture)));
    const auto& controls = scene.controls();
    std::vector<int> z(controls.size(), 0);
    int level = 1; // 0 is the surface the lines are drawn on
    for (const int i : stackingOrder(controls)) {
      z[static_cast<std::size_t>(i)] = level++;
    }
    // Containers before what they contain, so that each finds its parent.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < controls.size(); ++i) {
        if ((controls[i].container >= 0) == (pass == 1)) {
          build(scene, static_cast<int>(i), z[i]);
        }
      }
    }
  }

  // The window in the runtime's state: the design's at the first show, and a
  // minimized one brought back as it was by a later show.
  void shown(Scene& scene) override {
    post(to("shown", scene).str("state", nameOf(scene.windowState())));
    if (scene.focus() >= 0) {
      post(to("focus", scene, scene.focus()));
    }
  }

  void destroyed(Scene& scene) override { post(to("destroyed", scene)); }

  void changed(Scene& scene, int control, Property what) override {
    if (what == Property::Focus) {
      if (control >= 0) {
        post(to("focus", scene, control));
      }
      return;
    }
    const Control& c = scene.control(control);
    switch (what) {
    case Property::Text:
      post(to("text", scene, control).str("text", c.text));
      break;
    case Property::Caption:
      post(to("text", scene, control).str("text", c.caption));
      break;
    case Property::Visible:
      post(to("visible", scene, control).flag("visible", c.visible));
      break;
    case Property::Position:
      place(scene, control);
      break;
    case Property::Picture:
      post(to("picture", scene, control).str("file", pictureOf(c.picture)));
      break;
    case Property::Focus:
      break;
    }
  }

  void messageBox(std::string_view title, std::string_view prompt) override {
    page_box(std::string(title).c_str(), std::string(prompt).c_str());
    runtime_.boxAnswered();
  }

  void beep() override { post(Message("beep")); }
  void timersChanged() override { settle(); }
  void ended() override {
    post(Message("schedule").number("ms", -1));
    post(Message("ended"));
  }

private:
  static std::string pictureOf(std::string_view asset) {
    return asset.empty() ? "" : look::pictureFile(asset);
  }

  static void place(const Scene& scene, int i) {
    const Control& c = scene.control(i);
    post(to("geometry", scene, i)
             .integer("left", look::pixels(c.left))
             .integer("top", look::pixels(c.top))
             .integer("width", look::pixels(c.width))
             .integer("height", look::pixels(c.height)));
  }

  static void build(const Scene& scene, int i, int z) {
    const Control& c = scene.control(i);
    const ControlDef& d = *c.def;
    post(to("control", scene, i)
             .str("kind", nameOf(c.kind()))
             .str("name", c.name())
             .integer("container", c.container)
             .integer("z", z));
    switch (c.kind()) {
    case Kind::Line:
      post(to("line", scene, i)
               .integer("container", c.container)
               .integer("x1", look::pixels(d.x1))
               .integer("y1", look::pixels(d.y1))
               .integer("x2", look::pixels(d.x2))
               .integer("y2", look::pixels(d.y2))
               .str("colour", hex(look::kLineColour))
               .integer("width", look::kLinePixels));
      return;
    case Kind::Timer:
      post(to("visible", scene, i).flag("visible", false));
      return;
    case Kind::PictureBox:
      for (const look::Ring& r : look::kSunkenRings) {
        post(to("ring", scene, i).str("topLeft", css(r.topLeft)).str("bottomRight", css(r.bottomRight)));
      }
      post(to("picture", scene, i).str("file", pictureOf(c.picture)));
      break;
    case Kind::Label:
    case Kind::TextBox:
    case Kind::CommandButton:
      break;
    }
    place(scene, i);
    post(to("colours", scene, i).str("back", css(look::backOf(d))).str("fore", css(look::foreOf(d))));
    const Font f = look::fontOf(d.font);
    post(to("font", scene, i)
             .str("face", f.face)
             .integer("pixels", look::pixelsOfPoints(f.points))
             .flag("bold", look::isBold(f))
             .flag("italic", f.italic)
             .flag("underline", f.underline)
             .flag("strike", f.strikethrough));
    if (c.kind() == Kind::TextBox) {
      post(to("text", scene, i).str("text", c.text));
    } else if (c.kind() != Kind::PictureBox) {
      post(to("text", scene, i).str("text", c.caption));
    }
    post(to("visible", scene, i).flag("visible", c.visible));
  }

  struct Pressed {
    SceneId id = 0; // no scene has id 0
    int control = -2;
  };

  WebClock clock_;
  DefaultRandom random_;
  Runtime runtime_;
  Pressed pressed_;
};

WebFrontend* front = nullptr;

// Serials reach the page as numbers, exact up to 2^53, and come back as doubles.
SceneId idOf(double serial) { return serial < 1 ? 0 : static_cast<SceneId>(serial); }

} // namespace

// ---- What the page calls -------------------------------------------------
// Each runs what the input asks, then sets the next tick. While a box is open the
// page calls none of them: the module is suspended inside the box's call.

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_start() {
  static std::unique_ptr<WebFrontend> frontend;
  frontend = std::make_unique<WebFrontend>();
  front = frontend.get();
  front->start();
  front->settle();
}

EMSCRIPTEN_KEEPALIVE void web_pointer(double serial, int what, double x, double y, double width,
                                      double height) {
  front->pointer(idOf(serial), what, x, y, width, height);
  front->settle();
}

EMSCRIPTEN_KEEPALIVE void web_key(double serial, int focused, int which) {
  front->key(idOf(serial), focused, which);
  front->settle();
}

EMSCRIPTEN_KEEPALIVE void web_typed(double serial, int control, const char* text) {
  front->typed(idOf(serial), control, text);
  front->settle();
}

EMSCRIPTEN_KEEPALIVE void web_close(double serial) {
  front->close(idOf(serial));
  front->settle();
}

EMSCRIPTEN_KEEPALIVE void web_window(double serial, int state) {
  front->windowState(idOf(serial), state);
  front->settle();
}

EMSCRIPTEN_KEEPALIVE void web_service() {
  front->service();
  front->settle();
}

} // extern "C"
