// The runtime's one gate, played alike on the headless front end and on the
// desktop's (Qt's offscreen platform): the same player does the same things over
// the real scenes on both, and the scenes must end up holding the same, as the
// game wants. On the desktop the input enters where the toolkit hands it to the
// scene's window (a button's click, a line edit's edit, a focus change, a window
// state, a close), also where a real modal box would have stopped it earlier:
// whatever reaches the window, the runtime decides.
#include <gtest/gtest.h>

#include "offscreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "qt/frontend.h"
#include "qt/widgets.h"
#include "scenes/scenes.h"

using namespace forms;
using namespace forms::qt;

namespace {

// A scene whose button does what the maze's walls do: a box, then the scene
// unloaded and shown afresh. Each press is counted in the tally's window, which
// outlives it, as the maze's attempts live in its companion.
class Again final : public Scene {
public:
  Again(Runtime& rt, const SceneDef& def) : Scene(rt, def) {
    on("Command1", Event::Click, &Again::Command1_Click);
  }

private:
  void Command1_Click() {
    ControlRef tally = ctlOf("Tally", "Text1");
    tally.setText(std::to_string(static_cast<int>(tally.number()) + 1));
    MsgBox("again");
    UnloadMe();
    Show("Again");
  }
};

class Tally final : public Scene {
public:
  Tally(Runtime& rt, const SceneDef& def) : Scene(rt, def) {}
};

// A small window at a place of its own holding one control.
SceneDef oneControl(std::string_view name, Twips left, ControlDef control) {
  return {.name = name,
          .caption = name,
          .left = left,
          .top = 1500,
          .width = 3000,
          .height = 1500,
          .controls = {std::move(control)}};
}

std::vector<SceneEntry> catalog() {
  static const SceneDef again = oneControl("Again", 1500, button("Command1", 120, 120, 1500, 495, "again"));
  static const SceneDef tally = oneControl("Tally", 6000, textBox("Text1", 120, 120, 1500, 285, "0"));
  std::vector<SceneEntry> out = scenes::catalog();
  out.push_back({&again, [](Runtime& rt) { return std::make_unique<Again>(rt, again); }});
  out.push_back({&tally, [](Runtime& rt) { return std::make_unique<Tally>(rt, tally); }});
  return out;
}

// What a player does, by scene and control name.
class Player {
public:
  Player() = default;
  virtual ~Player() = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  Player(Player&&) = delete;
  Player& operator=(Player&&) = delete;

  virtual Runtime& runtime() = 0;
  virtual void click(std::string_view scene, std::string_view control) = 0;
  virtual void move(std::string_view scene, std::string_view control) = 0;
  virtual void tab(std::string_view scene) = 0;
  virtual void focus(std::string_view scene, std::string_view control) = 0;
  virtual void type(std::string_view scene, std::string_view control, const std::string& text) = 0;
  virtual void minimize(std::string_view scene) = 0;
  virtual void close(std::string_view scene) = 0;
  // Lets what the front end has queued run.
  virtual void settle() {}

  void show(std::string_view scene) {
    runtime().show(scene);
    settle();
  }

  // Played while each box stands open, and right after the player answers it.
  std::function<void(Player&)> meanwhile;
  std::function<void(Player&)> asItCloses;
};

class HeadlessPlayer final : public Player {
public:
  HeadlessPlayer() : h_(catalog()) {
    h_.onBox = [this](const std::string&) {
      if (meanwhile) {
        meanwhile(*this);
      }
    };
    h_.onBoxAnswered = [this](const std::string&) {
      if (asItCloses) {
        asItCloses(*this);
      }
    };
  }

  Runtime& runtime() override { return h_.runtime(); }
  void click(std::string_view scene, std::string_view control) override { h_.click(scene, control); }
  void move(std::string_view scene, std::string_view control) override {
    Scene* s = h_.scene(scene);
    const Size size = s->clientSize();
    const RectF r = visibleRect(s->controls(), s->def().indexOf(control), size.width, size.height);
    h_.moveTo(scene, PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  void tab(std::string_view scene) override { h_.key(scene, Key::Tab); }
  void focus(std::string_view scene, std::string_view control) override {
    Scene* s = h_.scene(scene);
    runtime().focus(s->serial(), s->def().indexOf(control));
  }
  void type(std::string_view scene, std::string_view control, const std::string& text) override {
    Scene* s = h_.scene(scene);
    const int i = s->def().indexOf(control);
    runtime().typed(s->serial(), i, s->control(i).text + text);
  }
  void minimize(std::string_view scene) override { h_.setWindowState(scene, WindowState::Minimized); }
  void close(std::string_view scene) override { h_.close(scene); }

private:
  Headless h_;
};

class DesktopPlayer final : public Player {
public:
  DesktopPlayer() : fe_(catalog()) {
    fe_.setQuitOnEnd(false);
    fe_.onBox = [this](QMessageBox& box) {
      QTimer::singleShot(0, &box, [this, &box] {
        if (meanwhile) {
          meanwhile(*this);
        }
        box.accept();
        if (asItCloses) {
          asItCloses(*this);
        }
      });
    };
  }
  ~DesktopPlayer() override {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  DesktopPlayer(const DesktopPlayer&) = delete;
  DesktopPlayer& operator=(const DesktopPlayer&) = delete;
  DesktopPlayer(DesktopPlayer&&) = delete;
  DesktopPlayer& operator=(DesktopPlayer&&) = delete;

  Runtime& runtime() override { return fe_.runtime(); }
  void settle() override {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
    }
  }

  [[nodiscard]] SceneWindow* window(std::string_view scene) const { return fe_.windowOf(scene); }
  [[nodiscard]] QWidget* widget(std::string_view scene, std::string_view control) const {
    SceneWindow* w = window(scene);
    return w == nullptr ? nullptr : w->widgetFor(w->scene().def().indexOf(control));
  }

  // A press puts the focus on what it lands on; the release clicks it.
  void click(std::string_view scene, std::string_view control) override {
    focus(scene, control);
    QWidget* w = widget(scene, control);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      b->click();
    } else if (w != nullptr) {
      window(scene)->clicked(window(scene)->scene().def().indexOf(control));
    }
  }
  void move(std::string_view scene, std::string_view control) override {
    if (QWidget* w = widget(scene, control)) {
      window(scene)->pointerMoved(w->mapToGlobal(w->rect().center()));
    }
  }
  void tab(std::string_view scene) override {
    if (SceneWindow* w = window(scene)) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
      QCoreApplication::sendEvent(w->focusWidget() != nullptr ? w->focusWidget() : w, &press);
    }
  }
  // The platform moving the keyboard focus itself (a press, a window coming back).
  void focus(std::string_view scene, std::string_view control) override {
    if (QWidget* w = widget(scene, control)) {
      QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
      QCoreApplication::sendEvent(w, &in);
    }
  }
  void type(std::string_view scene, std::string_view control, const std::string& text) override {
    if (auto* edit = qobject_cast<QLineEdit*>(widget(scene, control))) {
      edit->end(false);
      QTest::keyClicks(edit, QString::fromStdString(text));
    }
  }
  void minimize(std::string_view scene) override {
    if (SceneWindow* w = window(scene)) {
      w->setWindowState(Qt::WindowMinimized);
    }
  }
  void close(std::string_view scene) override {
    if (SceneWindow* w = window(scene)) {
      w->close();
    }
  }

private:
  QtFrontend fe_;
};

// What the scenes hold, in one line per loaded scene: whether it is on screen, its
// window state, its focus, and every control's visibility and text.
std::string holding(const Runtime& rt) {
  std::string out;
  for (const Scene* s : rt.loaded()) {
    out += std::string(s->name()) + (s->visible() ? " shown " : " unseen ") +
           std::string(nameOf(s->windowState()));
    out += " focus=" + (s->focus() < 0 ? std::string("-") : std::string(s->control(s->focus()).name()));
    for (const Control& c : s->controls()) {
      if (c.kind() == Kind::TextBox) {
        out += " " + std::string(c.name()) + "='" + c.text + "'";
      }
      if (!c.visible) {
        out += " " + std::string(c.name()) + ":hidden";
      }
    }
    out += "\n";
  }
  return out;
}

struct Sequence {
  const char* what;
  std::vector<const char*> shown;      // shown first, in this order
  std::function<void(Player&)> before; // brings the game to the box
  std::function<void(Player&)> meanwhile;
  std::function<void(Player&)> asItCloses;
  std::function<void(Player&)> act; // opens the box
};

struct Outcome {
  std::string beforeTheBox;
  std::string atOpen;    // as the box opens
  std::string whileOpen; // once the player has done all he can meanwhile
  std::string after;
};

Outcome play(Player& p, const Sequence& seq) {
  for (const char* s : seq.shown) {
    p.show(s);
  }
  if (seq.before) {
    seq.before(p);
    p.settle();
  }
  Outcome out;
  out.beforeTheBox = holding(p.runtime());
  p.meanwhile = [&](Player& me) {
    out.atOpen = holding(me.runtime());
    if (seq.meanwhile) {
      seq.meanwhile(me);
    }
    out.whileOpen = holding(me.runtime());
  };
  p.asItCloses = seq.asItCloses;
  seq.act(p);
  p.settle();
  out.after = holding(p.runtime());
  return out;
}

// Everything a player can do to the cans' window.
void everything(Player& p) {
  p.click("Form5", "Picture4"); // the bottle: would lead on to the dry ice
  p.move("Form5", "Picture1");
  p.tab("Form5");
  p.focus("Form5", "Text1");
  p.type("Form5", "Text1", "2");
  p.minimize("Form5");
  p.close("Form5");
}

const std::vector<Sequence>& sequences() {
  static const std::vector<Sequence> all = {
      {"while the box of a wrong can is open, nothing reaches any scene; the window's minimize "
       "counts once the handler has returned",
       {"Form5"},
       nullptr,
       everything,
       nullptr,
       [](Player& p) { p.click("Form5", "Picture1"); }},
      {"a click made as the maze's box closes is the old maze's, which the same handler rebuilds: "
       "it never reaches the new one",
       {"Form3", "Form4"},
       [](Player& p) { p.click("Form3", "Command1"); }, // the first attempt: the walls show
       nullptr,
       [](Player& p) { p.click("Form3", "Picture2"); },
       [](Player& p) { p.move("Form3", "Picture1"); }},
      {"a click made as the box closes goes to the instance it was made on, which its handler "
       "unloads and shows anew: it reaches neither",
       {"Tally", "Again"},
       nullptr,
       nullptr,
       [](Player& p) { p.click("Again", "Command1"); },
       [](Player& p) { p.click("Again", "Command1"); }},
      {"a click made as the box closes reaches the same scene once the handler has returned",
       {"Form8"},
       nullptr,
       nullptr,
       [](Player& p) { p.click("Form8", "Command1"); }, // "わかりました" in the same breath
       [](Player& p) { p.click("Form8", "Command2"); }},
      {"an edit made as the box closes is put back: the box shows what the scene holds",
       {"Form5"},
       nullptr,
       nullptr,
       [](Player& p) {
         p.focus("Form5", "Text1");
         p.type("Form5", "Text1", "9");
       },
       [](Player& p) { p.click("Form5", "Picture1"); }},
  };
  return all;
}

} // namespace

TEST(Gate, TheSamePlayerOnBothFrontEndsLeavesTheScenesHoldingTheSame) {
  for (const Sequence& seq : sequences()) {
    SCOPED_TRACE(seq.what);
    HeadlessPlayer headless;
    const Outcome expected = play(headless, seq);
    DesktopPlayer desktop;
    const Outcome got = play(desktop, seq);
    EXPECT_EQ(got.beforeTheBox, expected.beforeTheBox);
    EXPECT_EQ(got.atOpen, expected.atOpen);
    EXPECT_EQ(got.whileOpen, expected.whileOpen);
    EXPECT_EQ(got.after, expected.after);
    // While the box is open, nothing changes on either.
    EXPECT_EQ(expected.whileOpen, expected.atOpen);
    // Every text box on the desktop shows what its scene holds.
    for (const Scene* s : desktop.runtime().loaded()) {
      for (const Control& c : s->controls()) {
        if (c.kind() == Kind::TextBox) {
          auto* edit = qobject_cast<QLineEdit*>(desktop.widget(s->name(), c.name()));
          ASSERT_NE(edit, nullptr);
          EXPECT_EQ(edit->text().toStdString(), c.text) << s->name() << "." << c.name();
        }
      }
    }
  }
}

// What each sequence leaves, as the game wants it (the same on both front ends, above).
TEST(Gate, WhatEachSequenceLeaves) {
  const auto& all = sequences();
  HeadlessPlayer boxOpen;
  const Outcome open = play(boxOpen, all[0]);
  EXPECT_NE(open.after.find("Form5 shown minimized"), std::string::npos) << open.after;
  EXPECT_NE(open.after.find("Text1='1'"), std::string::npos) << open.after;
  EXPECT_EQ(boxOpen.runtime().find("Form7"), nullptr) << "the bottle was found while the box stood open";

  HeadlessPlayer maze;
  const Outcome rebuilt = play(maze, all[1]);
  EXPECT_NE(rebuilt.after.find("Form4 shown minimized focus=- Text1='1'"), std::string::npos)
      << rebuilt.after;
  EXPECT_EQ(rebuilt.after.find("Command1:hidden"), std::string::npos) << "the new maze was started";

  HeadlessPlayer again;
  const Outcome once = play(again, all[2]);
  EXPECT_NE(once.after.find("Tally shown normal focus=Text1 Text1='1'"), std::string::npos) << once.after;

  HeadlessPlayer station;
  play(station, all[3]);
  EXPECT_EQ(station.runtime().find("Form8"), nullptr);
  EXPECT_NE(station.runtime().find("Form9"), nullptr);

  HeadlessPlayer cans;
  const Outcome edit = play(cans, all[4]);
  EXPECT_NE(edit.after.find("Text1='1'"), std::string::npos) << edit.after;
}

int main(int argc, char** argv) { return offscreen::run(argc, argv); }
