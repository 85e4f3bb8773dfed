// The title hands over to the shop; the shop's button opens the maze.
#include <gtest/gtest.h>

#include "headless/headless.h"
#include "scenes/scenes.h"

using namespace forms;

namespace {

std::vector<std::string> withPrefix(const std::vector<std::string>& log, std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& e : log) {
    if (e.rfind(prefix, 0) == 0 || e == "end") {
      out.push_back(e);
    }
  }
  return out;
}

} // namespace

TEST(Title, BeepsEveryTenthOfASecondThenHandsOverToTheShop) {
  Headless h(scenes::catalog());
  h.start();
  EXPECT_TRUE(h.isShown("Form1"));
  h.advance(2999);
  EXPECT_EQ(h.beeps(), 29);
  EXPECT_FALSE(h.isShown("Form2"));
  h.advance(1);
  // Both timers fall due at 3000 ms; either order is allowed, one beep more or less.
  EXPECT_GE(h.beeps(), 29);
  EXPECT_LE(h.beeps(), 30);
  EXPECT_TRUE(h.isShown("Form2"));
  EXPECT_EQ(h.runtime().find("Form1"), nullptr);
  const int beeps = h.beeps();
  h.advance(5000);
  EXPECT_EQ(h.beeps(), beeps); // the beeping went with the title
  // The shop is shown before the title goes.
  const auto log = h.log();
  const auto show2 = std::find(log.begin(), log.end(), "show Form2");
  const auto unload1 = std::find(log.begin(), log.end(), "unload Form1");
  EXPECT_LT(show2, unload1);
  EXPECT_EQ(h.focused("Form2"), "Picture1");
}

// What the title shows, as it stands in its scene: the name in red, the credits
// in blue, every blank an ideographic space, all inside the frame of four lines.
TEST(Title, ShowsTheGamesNameAndTheCreditsInsideItsFrame) {
  Headless h(scenes::catalog());
  h.start();
  Scene& s = *h.scene("Form1");
  EXPECT_EQ(s.ctl("Label1").caption(), "ボトロンゲーム\u3000\u30002001");
  EXPECT_EQ(s.ctl("Label2").caption(),
            "プログラム作成：森野\u3000光\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000絵：川辺大地");
  EXPECT_EQ(s.ctl("Label3").caption(), "");
  const ControlDef& title = *s.ctl("Label1").control().def;
  ASSERT_TRUE(title.font && title.foreColor);
  EXPECT_EQ(title.font->face, "HG創英角ﾎﾟｯﾌﾟ体");
  EXPECT_EQ(title.font->points, 36);
  EXPECT_EQ(title.font->weight, 700);
  EXPECT_EQ(*title.foreColor, 0x000000FFU); // red
  const ControlDef& credits = *s.ctl("Label2").control().def;
  ASSERT_TRUE(credits.font && credits.foreColor);
  EXPECT_EQ(credits.font->face, "ＭＳ Ｐゴシック");
  EXPECT_EQ(credits.font->points, 9);
  EXPECT_EQ(*credits.foreColor, 0x00FF0000U); // blue
  // Every label lies inside the frame from (120, 120) to (4440, 3000).
  for (const char* name : {"Label1", "Label2", "Label3"}) {
    const Control& c = s.ctl(name).control();
    EXPECT_GT(c.left, 120) << name;
    EXPECT_GT(c.top, 120) << name;
    EXPECT_LT(c.left + float(c.width), 4440) << name;
    EXPECT_LT(c.top + float(c.height), 3000) << name;
  }
}

TEST(Title, ClicksAndMovesDoNothing) {
  Headless h(scenes::catalog());
  h.start();
  for (Twips x = 0; x < 4680; x += 300) {
    for (Twips y = 0; y < 3195; y += 300) {
      h.moveTo("Form1", {double(x), double(y)});
      h.click("Form1", {double(x), double(y)});
    }
  }
  EXPECT_EQ(withPrefix(h.log(), "show"), std::vector<std::string>{"show Form1"});
}

TEST(Title, ClosingItEarlyEndsTheProgramAndTheShopNeverComes) {
  Headless h(scenes::catalog());
  h.start();
  h.advance(1500);
  EXPECT_TRUE(h.close("Form1"));
  EXPECT_TRUE(h.hasEnded());
  h.advance(5000);
  EXPECT_EQ(h.runtime().find("Form2"), nullptr);
  EXPECT_EQ(h.log().back(), "end");
}

TEST(Shop, EnterOpensTheMazeAndItsCompanionThenLeaves) {
  Headless h(scenes::catalog());
  h.start();
  h.advance(3000);
  h.clearLog();
  h.click("Form2", {5000, 3360 + 100}); // the instruction does nothing
  h.click("Form2", {2000, 1500});       // nor does the picture
  EXPECT_TRUE(h.log().empty());
  h.click("Form2", "Command1");
  EXPECT_EQ(withPrefix(h.log(), "show"), (std::vector<std::string>{"show Form3", "show Form4"}));
  EXPECT_EQ(h.log().back(), "unload Form2");
  EXPECT_TRUE(h.isShown("Form3"));
  EXPECT_TRUE(h.isShown("Form4"));
  EXPECT_EQ(h.runtime().find("Form2"), nullptr);
}

TEST(Shop, ClosingItEndsTheProgram) {
  Headless h(scenes::catalog());
  h.start();
  h.advance(3000);
  h.close("Form2");
  EXPECT_TRUE(h.hasEnded());
}
