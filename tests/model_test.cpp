// Containment, stacking and focus as every front end must see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/model.h"
#include "scenes/scenes.h"

using namespace forms;

namespace {

const SceneDef& sample() {
  static const SceneDef def{
      .name = "S",
      .width = 6000,
      .height = 4000,
      .controls =
          {
              textBox("Text1", 5800, 3900, 600, 300, "0").tab(5), // partly outside the client area
              pictureBox("Picture2", 1000, 1000, 2000, 2000).tab(2),
              pictureBox("Picture1", 1500, 1500, 2000, 2000).tab(1).hidden(),
              pictureBox("Inner", 300, 0, 150, 150).in("Picture1").tab(0),
              label("Label1", 0, 0, 6000, 3000, "under everything").tab(3),
              button("Command1", 0, 3500, 900, 300, "b").tab(4),
              timer("Timer1", 10),
          },
  };
  return def;
}

} // namespace

TEST(Model, WindowedControlsLieAboveLabelsAndEarlierAboveLater) {
  auto c = buildControls(sample());
  const auto at = [&](double x, double y) {
    const int i = hitTest(c, 6000, 4000, {x, y});
    return i < 0 ? std::string("form") : std::string(c[static_cast<std::size_t>(i)].name());
  };
  EXPECT_EQ(at(100, 100), "Label1");
  EXPECT_EQ(at(1200, 1200), "Picture2");
  EXPECT_EQ(at(2000, 2000), "Picture2"); // Picture1 is hidden
  EXPECT_EQ(at(100, 3600), "Command1");
  EXPECT_EQ(at(100, 3900), "form");
  c[2].visible = true;
  EXPECT_EQ(at(2000, 2000), "Picture2"); // earlier in the definition lies above
  EXPECT_EQ(at(3200, 3200), "Picture1");
  // The inner box sits inside Picture1's border; where Picture2 covers Picture1, it covers its child too.
  EXPECT_EQ(at(1500 + kPictureBorder + 350, 1500 + kPictureBorder + 50), "Picture2");
  c[1].visible = false;
  EXPECT_EQ(at(1500 + kPictureBorder + 350, 1500 + kPictureBorder + 50), "Inner");
  EXPECT_EQ(at(1500 + 10, 1500 + 10), "Picture1"); // the border itself
}

TEST(Model, AChildIsSeenOnlyWhileItsContainerIs) {
  auto c = buildControls(sample());
  EXPECT_FALSE(isShown(c, 3));
  c[2].visible = true;
  EXPECT_TRUE(isShown(c, 3));
  const RectF r = clientRect(c, 3);
  EXPECT_DOUBLE_EQ(r.left, 1500 + kPictureBorder + 300);
  EXPECT_DOUBLE_EQ(r.top, 1500 + kPictureBorder);
}

TEST(Model, ControlsOutsideTheClientAreaAreClippedYetKeepTheFocus) {
  auto c = buildControls(sample());
  const RectF seen = visibleRect(c, 0, 6000, 4000);
  EXPECT_DOUBLE_EQ(seen.right, 6000);
  EXPECT_DOUBLE_EQ(seen.bottom, 4000);
  c[0].left = 7000; // wholly outside
  EXPECT_TRUE(visibleRect(c, 0, 6000, 4000).empty());
  std::vector<std::string> names;
  for (int i : focusOrder(c)) {
    names.emplace_back(c[static_cast<std::size_t>(i)].name());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Picture2", "Command1", "Text1"}));
}

TEST(Model, ColoursKeepRedInTheLowByte) {
  EXPECT_EQ(red(0x000000FF), 255);
  EXPECT_EQ(blue(0x000000FF), 0);
  EXPECT_EQ(blue(0x00FF0000), 255);
  EXPECT_TRUE(isSystemColour(kSysTitleText));
  EXPECT_EQ(systemColourIndex(kSysHighlightText), 14);
  EXPECT_FALSE(isSystemColour(0x00FFFFFF));
}

// The order every front end draws a scene in, without any display: lines and labels
// on the surface first, then the windowed controls, each later one in the
// definition beneath the earlier ones, and what a picture box holds just above it.
TEST(Model, TheScenesDrawFromTheSurfaceUpInTheirStackingOrder) {
  struct Case {
    const char* scene;
    std::vector<std::string> lowestFirst;
  };
  const Case cases[] = {
      {"Form1", {"Line1", "Line2", "Line3", "Line4", "Label1", "Label2", "Label3"}},
      // "スタート" over "押せ！", both over the instruction.
      {"Form7", {"Label1", "Picture1", "Picture2", "Command1", "Text1", "Command2", "Text2", "Picture3"}},
      // The walls over the goal label, the small piece with the wall that holds it.
      {"Form3",
       {"Label1", "Label2", "Command1", "Picture1", "Picture2", "Picture3", "Picture4", "Picture5",
        "Picture6", "Picture7", "Picture9", "Picture8", "Picture10"}},
      // The try counter over every can, the cans from Picture5 at the top down to Picture1.
      {"Form5", {"Label1", "Picture1", "Picture2", "Picture3", "Picture4", "Picture5", "Text1"}},
  };
  const auto catalog = scenes::catalog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    const auto entry = std::find_if(catalog.begin(), catalog.end(),
                                    [&](const SceneEntry& e) { return e.def->name == c.scene; });
    ASSERT_NE(entry, catalog.end());
    const auto controls = buildControls(*entry->def);
    std::vector<std::string> names;
    for (const int i : stackingOrder(controls)) {
      names.emplace_back(controls[static_cast<std::size_t>(i)].name());
    }
    EXPECT_EQ(names, c.lowestFirst);
  }
}
