// What the game tells the page, as the page's JSON.parse reads it.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "web/message.h"

using forms::web::Message;

TEST(PageMessage, TextsAndNumbersArriveAsTheGameHoldsThem) {
  const std::string m = Message("text")
                            .id("serial", (std::uint64_t{1} << 40) + 1) // far beyond an int
                            .integer("index", -1)
                            .str("text", "反省文 \"ok\"\\\n\t\x01")
                            .number("ms", 0.5)
                            .flag("visible", false)
                            .json("keys", R"({"Tab":0})")
                            .text();
  EXPECT_EQ(m, R"({"op":"text","serial":1099511627777,"index":-1,"text":"反省文 \"ok\"\\\u000a\u0009\u0001",)"
               R"("ms":0.5,"visible":false,"keys":{"Tab":0}})");
}

TEST(PageMessage, ANumberThatIsNoNumberStillParses) {
  // Infinity comes out as 0 so the message stays valid JSON.
  EXPECT_EQ(Message("schedule").number("ms", std::numeric_limits<double>::infinity()).text(),
            R"({"op":"schedule","ms":0})");
}
