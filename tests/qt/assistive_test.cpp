// Typing through an input method, and what a screen reader is told, on Qt's
// offscreen platform. The real input method and the real accessibility bus are
// played end to end in tests/e2e (assistive.py, tour.py).
#include <gtest/gtest.h>

#include "offscreen.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include "qt/accessible.h"
#include "qt/widgets.h"
#include "scenes/scenes.h"

using namespace forms;
using namespace forms::qt;

namespace {

class Typing : public offscreen::FrontendTest {
protected:
  QLineEdit& box(SceneWindow& w, std::string_view name) {
    auto* edit = qobject_cast<QLineEdit*>(w.widgetFor(w.scene().def().indexOf(name)));
    EXPECT_NE(edit, nullptr) << name;
    edit->setFocus();
    return *edit;
  }
  static void compose(QLineEdit& edit, const QString& preedit) {
    QInputMethodEvent e(preedit,
                        {{QInputMethodEvent::Cursor, static_cast<int>(preedit.size()), 1, QVariant()}});
    QCoreApplication::sendEvent(&edit, &e);
  }
  static void commit(QLineEdit& edit, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(&edit, &e);
  }
  static std::string textOf(SceneWindow& w, std::string_view name) { return w.scene().ctl(name).text(); }
};

} // namespace

TEST_F(Typing, ThePreEditIsDrawnAtTheCaretAndOnlyWhatIsCommittedReachesTheLetter) {
  SceneWindow& w = show("Form9");
  QLineEdit& letter = box(w, "Text1");
  const QImage empty = letter.grab().toImage();

  compose(letter, QStringLiteral("ごめんなさい"));
  EXPECT_EQ(textOf(w, "Text1"), "") << "the pre-edit is not the letter's text yet";
  EXPECT_NE(letter.grab().toImage(), empty) << "the pre-edit is not drawn in the box";
  // The input method places its candidate window by the caret, which stands after
  // the pre-edit, inside the box.
  const QRect caret = letter.inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_TRUE(letter.rect().contains(caret.center())) << caret.x() << "," << caret.y();
  EXPECT_GT(caret.x(), letter.fontMetrics().horizontalAdvance(QStringLiteral("ごめん")));

  commit(letter, QStringLiteral("ごめんなさい"));
  EXPECT_EQ(textOf(w, "Text1"), "ごめんなさい");
  compose(letter, QStringLiteral("。"));
  commit(letter, QString()); // the composition given up
  EXPECT_EQ(textOf(w, "Text1"), "ごめんなさい");
}

TEST_F(Typing, FullWidthTenCommittedIntoTheDisplayIsJustRight) {
  SceneWindow& w = show("Form10");
  QLineEdit& display = box(w, "Text1");
  display.selectAll();
  compose(display, QStringLiteral("１０"));
  commit(display, QStringLiteral("１０"));
  ASSERT_EQ(textOf(w, "Text1"), "１０");
  fe->runtime().click(w.id(), w.scene().def().indexOf("Command2"));
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.front(), "ちょうどいいぞ！ok");
  EXPECT_NE(fe->windowOf("Form11"), nullptr) << "just right leads on to the thrower choice";
}

TEST(Pictures, EveryPictureABoxCanShowIsDescribed) {
  for (const SceneEntry& e : scenes::catalog()) {
    for (const ControlDef& c : e.def->controls) {
      if (!c.picture.empty()) {
        EXPECT_FALSE(pictureDescription(c.picture).isEmpty()) << c.picture;
      }
    }
  }
  EXPECT_TRUE(pictureDescription("").isEmpty());
}

// Unloading frees the scene at once, while its window waits to be deleted; a screen
// reader that asks about it meanwhile gets nothing rather than the freed scene.
TEST_F(Typing, AWindowWhoseSceneIsGoneTellsNothing) {
  SceneWindow& w = show("Form2");
  QPointer<SceneWindow> window(&w);
  QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&w);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->text(QAccessible::Name), QStringLiteral("Form2"));
  ASSERT_EQ(frame->childCount(), 3);
  QAccessibleInterface* label = frame->child(1);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->role(), QAccessible::StaticText);

  fe->runtime().unload("Form2");
  ASSERT_FALSE(window.isNull()) << "the window is deleted later, not at once";
  EXPECT_EQ(frame->text(QAccessible::Name), QString());
  EXPECT_EQ(frame->childCount(), 0);
  EXPECT_EQ(label->text(QAccessible::Name), QString());
}

namespace {

using Reading = offscreen::FrontendTest;

QAccessibleInterface* accessibleOf(SceneWindow& w, std::string_view control) {
  return QAccessible::queryAccessibleInterface(w.widgetFor(w.scene().def().indexOf(control)));
}

} // namespace

// What a screen reader says as a scene comes: its name, then what the labels in sight
// tell the player, in the order the scene is read in.
TEST_F(Reading, EachSceneIsNamedAndDescribedByTheLabelsInSight) {
  struct Case {
    std::string_view scene;
    QString name;
    QStringList introduction;
  };
  const Case cases[] = {
      // The warning line is empty and says nothing.
      {"Form1", "Form1", {"ボトロンゲーム　　2001", "プログラム作成：森野　光　　　　　　　　絵：川辺大地"}},
      {"Form2",
       "Form2",
       {"ドライアイスを手にいれるのには、ドライアイスボックスから、ドライアイスを持ってこなければいけません。"
        "進入します。"}},
      // The goal label is hidden until 開始.
      {"Form3", "線の迷路", {"線をよけて進んでください。ばれてもいいのは、3回までです。"}},
      {"Form10", "水の量", {"つぎは、水の量です。ちょうど10秒にあわせてください。チャンスは3回です。"}},
      {"Form12", "爆弾なげ", {"つぎは、爆弾をなげるぞ！小さいほうの数のボタンを、0.5秒で押しなさい！！"}},
      // Its one label names the letter's box, and is said with it.
      {"Form9", "Form9", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene));
    SceneWindow& w = show(c.scene);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&w);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->text(QAccessible::Name), c.name);
    EXPECT_EQ(frame->text(QAccessible::Description), c.introduction.join(QLatin1Char('\n')));
    if (w.scene().def().caption.empty()) {
      EXPECT_TRUE(w.windowTitle().trimmed().isEmpty()) << "the bar of an untitled scene stays empty";
    }
    unload(c.scene);
  }
}

TEST_F(Reading, TheMazesGoalIsInTheIntroductionOnceItIsInSight) {
  SceneWindow& w = show("Form3");
  fe->runtime().click(w.id(), w.scene().def().indexOf("Command1"));
  QCoreApplication::processEvents();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&w)->text(QAccessible::Description),
            QStringLiteral("線をよけて進んでください。ばれてもいいのは、3回までです。\nゴール"));
}

// A text box is said with the label that names it: of all the scenes' boxes, only the
// letter has one, its label "反省文" beside it.
TEST_F(Reading, OnlyTheLettersBoxIsLabelledAndByTheLabelBesideIt) {
  for (const SceneEntry& e : scenes::catalog()) {
    const std::string_view scene = e.def->name;
    if (scene == "Form15") {
      continue; // nothing shows it
    }
    SCOPED_TRACE(std::string(scene));
    SceneWindow& w = show(scene);
    for (const ControlDef& c : e.def->controls) {
      if (c.kind != Kind::TextBox) {
        continue;
      }
      QAccessibleInterface* box = accessibleOf(w, c.name);
      ASSERT_NE(box, nullptr) << c.name;
      const auto labels = box->relations(QAccessible::Label);
      if (scene == "Form9" && c.name == "Text1") {
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first, accessibleOf(w, "Label1"));
        EXPECT_EQ(labels.front().first->text(QAccessible::Name), QStringLiteral("反省文"));
        const auto named = accessibleOf(w, "Label1")->relations(QAccessible::Labelled);
        ASSERT_EQ(named.size(), 1);
        EXPECT_EQ(named.front().first, box);
      } else {
        EXPECT_TRUE(labels.isEmpty())
            << c.name << " is labelled by " << labels.front().first->text(QAccessible::Name).toStdString();
      }
    }
    unload(scene);
    if (fe->windowOf("Form4") != nullptr) {
      unload("Form4"); // the maze's companion
    }
  }
}

// The box: an alert named by the game's title whose prompt is its one label, so that a
// screen reader reads the prompt once, as the alert's text.
TEST_F(Reading, ABoxIsAnAlertNamedByTheTitleWithItsPromptOnce) {
  bool looked = false;
  fe->onBox = [&looked](QMessageBox& box) {
    looked = true;
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name), QStringLiteral("ボトロンゲーム2001"));
    EXPECT_TRUE(alert->text(QAccessible::Description).isEmpty()) << "the prompt would be said twice";
    int prompts = 0;
    for (int i = 0; i < alert->childCount(); ++i) {
      QAccessibleInterface* child = alert->child(i);
      prompts += child->text(QAccessible::Name) == QStringLiteral("見つかりました") ? 1 : 0;
    }
    EXPECT_EQ(prompts, 1);
    QTimer::singleShot(0, &box, &QMessageBox::accept);
  };
  fe->runtime().messageBox("見つかりました");
  EXPECT_TRUE(looked);
}

int main(int argc, char** argv) { return offscreen::run(argc, argv); }
