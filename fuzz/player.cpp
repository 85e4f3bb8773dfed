/*
 * A Player owns a headless front end on the given scenes and an Oracle watching it. run() uses the
 * first byte to start the game. It then decodes events and plays each as many times as its count,
 * with the rules checked at rest after every play. Finally it closes shown windows until the game
 * ends. Message boxes come back through the front end's onBox hook, where the oracle checks the
 * box, input may be tried, time may pass, and the box is answered. Budgets cap events, typed
 * bytes, and the time that may pass once many handlers have run.
 */
#include "fuzz/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "fuzz/decode.h"
#include "fuzz/oracle.h"
#include "scenes/scenes.h"

namespace fuzz {

using namespace forms;

namespace {

// Past these an input plays on with time standing still, so every input stays quick:
// the scolding ticks every millisecond, and a long text is read on every tick.
constexpr long kHandlerBudget = 10000;
// Checked only between decoded events, so a repeat started just under the budget can run up to 47
// events past it.
constexpr long kEventBudget = 20000;
// Counted over the whole input, not per event.
constexpr std::size_t kTypedBudget = std::size_t{256} * 1024;
// Enough to close every window the story can have open at once.
constexpr int kCloseAttempts = 40;

// Plays the decoded events on the headless front end, with the oracle watching.
class Player final {
public:
  Player(std::vector<SceneEntry> catalog, const Failure& fail) : h_(std::move(catalog)), rules_(h_, fail) {
    // The hook captures this; the Oracle member makes Player neither copyable nor movable, so the
    // pointer stays valid.
    h_.onBox = [this](const std::string& prompt) { onBox(prompt); };
  }

  Outcome run(Reader in) {
    startGame(in.byte());
    rules_.checkAtRest();
    while (in.more() && out_.events < kEventBudget) {
      const Ev e = decode(in, true);
      for (int i = 0; i < e.count; ++i) {
        exec(e);
        ++out_.events;
        rules_.checkAtRest();
      }
    }
    // Read before closeEverything, so it tells whether the input itself ended the game.
    out_.ended = h_.runtime().ended();
    closeEverything();
    out_.log = h_.log();
    out_.handlers = rules_.handlers();
    return out_;
  }

private:
  void startGame(std::uint8_t b) {
    // b = 20 gives n = 3, so Form3 is shown if the catalog has it; 0 or a missing name falls back
    // to the program's own start.
    const int n = b % 17;
    const std::string name = sceneNumbered(n);
    if (n == 0 || defIn(h_.runtime().catalog(), name) == nullptr) {
      note("start");
      h_.start();
    } else {
      note("start at " + name);
      h_.runtime().show(name);
    }
  }

  std::string sceneName(std::uint8_t s) {
    // 130 gives Form3. Below 128 the byte indexes the loaded scenes in load order: 5 with two
    // loaded picks the second.
    if (s >= 128) {
      return sceneNumbered((s - 128) % 16 + 1);
    }
    const auto loaded = h_.runtime().loaded();
    if (loaded.empty()) {
      return sceneNumbered(1);
    }
    return std::string(loaded[s % loaded.size()]->name());
  }

  PointF pointIn(const std::string& scene, std::uint16_t x, std::uint16_t y) {
    const SceneDef* def = defIn(h_.runtime().catalog(), scene);
    // The size comes from the scene's definition, not its live window; an unknown name gets 1000
    // by 1000.
    const Size size = def == nullptr ? Size{1000, 1000} : clientOf(*def);
    return {spread(x, size.width), spread(y, size.height)};
  }

  void exec(const Ev& e) {
    switch (e.op) {
    case Op::Move:
    case Op::Click: {
      const std::string name = sceneName(e.scene);
      const PointF p = pointIn(name, e.x, e.y);
      note((e.op == Op::Move ? "move " : "click ") + name + " at " + std::to_string(std::lround(p.x)) + "," +
           std::to_string(std::lround(p.y)));
      if (e.op == Op::Move) {
        h_.moveTo(name, p);
      } else {
        h_.click(name, p);
      }
      break;
    }
    case Op::Press: {
      const std::string name = sceneName(e.scene);
      Scene* s = h_.scene(name);
      // Still sends a click on "Command1" by name, for a scene that is not loaded or has no
      // controls.
      if (s == nullptr || s->controls().empty()) {
        note("press in " + name + " (not loaded)");
        h_.click(name, "Command1");
        break;
      }
      const std::string control(s->controls()[e.arg % s->controls().size()].name());
      note("press " + name + "." + control);
      h_.click(name, control);
      break;
    }
    case Op::Key: {
      const std::string name = sceneName(e.scene);
      const auto k = static_cast<Key>(e.arg % 4);
      note("key " + std::string(nameOf(k)) + " in " + name);
      h_.key(name, k);
      break;
    }
    case Op::Type:
    case Op::Over: {
      const std::string name = sceneName(e.scene);
      std::string_view text = e.text;
      // Cut to what the typing budget has left: with 262000 bytes typed, at most 144 more pass,
      // then nothing.
      text = text.substr(0, kTypedBudget - std::min(kTypedBudget, typed_));
      typed_ += text.size();
      note((e.op == Op::Type ? "type in " : "type over in ") + name + " [" + h_.focused(name) +
           "]: " + printable(text));
      if (e.op == Op::Type) {
        h_.type(name, text);
      } else {
        typeOver(name, text);
      }
      break;
    }
    case Op::Close:
      close(sceneName(e.scene));
      break;
    case Op::Wait:
      note("wait " + std::to_string(waitMs(e.arg)) + " ms");
      // Past the handler budget the wait is noted but time stands still.
      if (rules_.handlers() < kHandlerBudget) {
        h_.advance(waitMs(e.arg));
      }
      break;
    case Op::Draw:
      note("draw " + std::to_string(drawOf(e.x)));
      h_.random().push(drawOf(e.x));
      break;
    case Op::Boxes:
      boxAfterMs_ = boxMs(e.arg);
      boxTry_ = (e.arg & 0x80U) != 0;
      note("boxes answered after " + std::to_string(boxAfterMs_) + " ms" + (boxTry_ ? ", input tried" : ""));
      break;
    case Op::Repeat:
      // Never reached: decode() returns a repeat as the event it wraps.
      break;
    }
  }

  // The player selects what the box holds and types over it.
  void typeOver(const std::string& name, std::string_view text) {
    // Typing nothing tests whether the focused box takes input; only then is its text replaced
    // directly through the runtime, by serial and focus.
    if (!h_.type(name, "")) {
      return; // no box has the focus, or the window takes no input now
    }
    Scene* s = h_.scene(name);
    h_.runtime().typed(s->serial(), s->focus(), std::string(text));
  }

  void close(const std::string& name) {
    note("close " + name);
    // Taken before the close, while the target still counts as loaded.
    const bool othersLeft = rules_.othersLeft(name);
    if (h_.close(name) && h_.runtime().ended()) {
      rules_.closedToEnd(name, othersLeft);
    }
  }

  void closeEverything() {
    for (int i = 0; i < kCloseAttempts && !h_.runtime().ended(); ++i) {
      const auto shown = h_.shownScenes();
      if (shown.empty()) {
        break;
      }
      // The last shown window is closed first, each close counted as an event and checked like
      // one.
      close(shown.back());
      ++out_.events;
      rules_.checkAtRest();
    }
    if (!h_.runtime().ended()) {
      rules_.fail("closing every window did not end the game");
    }
  }

  void onBox(const std::string& prompt) {
    // Opened first so boxDepth_ is 1 while input is tried; boxAnswered comes last.
    rules_.boxOpened(prompt);
    if (boxTry_) {
      rules_.tryInputWhileBoxOpen(prompt);
    }
    if (boxAfterMs_ > 0 && rules_.handlers() < kHandlerBudget) {
      h_.advance(boxAfterMs_);
    }
    rules_.boxAnswered();
  }

  void note(std::string what) { rules_.note(out_.events, std::move(what)); }

  // Declared before rules_, which is built from it, so the front end exists when the Oracle
  // registers.
  Headless h_;
  Oracle rules_;
  Outcome out_;
  std::size_t typed_ = 0;
  double boxAfterMs_ = 0;
  bool boxTry_ = false;
};

} // namespace

const std::vector<forms::SceneEntry>& gameCatalog() {
  // Built on the first call and kept for the rest of the run.
  static const auto catalog = scenes::catalog();
  return catalog;
}

Outcome play(const std::uint8_t* data, std::size_t size, std::vector<SceneEntry> catalog,
             const Failure& fail) {
  Player p(std::move(catalog), fail);
  return p.run(Reader{data, size});
}

Outcome play(const std::uint8_t* data, std::size_t size) { return play(data, size, gameCatalog()); }

} // namespace fuzz
