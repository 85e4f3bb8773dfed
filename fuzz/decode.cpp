/*
 * Turns fuzz bytes into events and maps operand bytes to milliseconds, draws and twips. decode()
 * reads an opcode byte modulo kOps, then that op's operands through the Reader, which yields zero
 * past the end, so a cut-off input still decodes. A repeat comes back as the following event with
 * a count. Texts come from the table awkwardTexts() holds, from raw bytes, or from a table entry
 * repeated.
 */
#include "fuzz/decode.h"

#include <algorithm>
#include <cmath>

namespace fuzz {

using namespace forms;

// Three ranges: below 100 the byte is the milliseconds; 100-199 step by 10 (150 gives 600);
// 200-255 step by 100 (255 gives 6500).
double waitMs(std::uint8_t a) {
  if (a < 100) {
    return a;
  }
  if (a < 200) {
    return 100.0 + (a - 100) * 10.0;
  }
  return 1000.0 + (a - 200) * 100.0;
}

// The top bit is dropped here because the player reads it as the try-input flag. Below 100 the
// value is milliseconds, above it steps of 250: 0x85 gives 5 ms, 110 gives 2500 ms.
double boxMs(std::uint8_t m) {
  const int v = m & 0x7F;
  return v < 100 ? v : (v - 100) * 250.0;
}

// The top eight codes index kEdgeDraws; every other code is r / 65536, so 0xFFF7 at most gives
// just under 1.
float drawOf(std::uint16_t r) {
  if (r >= 0xFFF8) {
    return kEdgeDraws[static_cast<std::size_t>(r - 0xFFF8)];
  }
  return static_cast<float>(r) / 65536.0F;
}

std::string sceneNumbered(int n) { return "Form" + std::to_string(n); }

Size clientOf(const SceneDef& def) { return clientSize(def, def.state, Headless::kWorkArea); }

const SceneDef* defIn(const std::vector<SceneEntry>& catalog, std::string_view name) {
  const auto it =
      std::find_if(catalog.begin(), catalog.end(), [&](const SceneEntry& e) { return e.def->name == name; });
  return it == catalog.end() ? nullptr : it->def;
}

// s is at least 1 so a zero size still spreads. For s = 4800, v = 0 gives -1200, v = 32768 gives
// 2400, and 65535 gives just under 6000.
double spread(std::uint16_t v, Twips size) {
  const double s = std::max(size, 1);
  return std::round(-s / 4 + static_cast<double>(v) * (1.5 * s) / 65536.0);
}

namespace {

std::string decodeText(Reader& in) {
  const std::uint8_t t = in.byte();
  const auto& table = awkwardTexts();
  if (t < 0xA0) {
    return table[t % table.size()];
  }
  if (t < 0xE0) {
    const std::size_t n = in.byte();
    std::string s;
    for (std::size_t i = 0; i < n && in.more(); ++i) {
      s.push_back(static_cast<char>(in.byte()));
    }
    return s;
  }
  // The repeated form; an empty entry is replaced by "9" so the loop below can grow the string.
  std::string unit = table[in.byte() % table.size()];
  if (unit.empty()) {
    unit = "9";
  }
  // The low three bits pick 256 to 32768 bytes: t = 0xE3 gives 2048.
  const std::size_t length = std::size_t{256} << (t & 7U);
  std::string s;
  s.reserve(length + unit.size());
  while (s.size() < length) {
    s += unit;
  }
  s.resize(length); // may cut a character in two
  return s;
}

} // namespace

Ev decode(Reader& in, bool allowRepeat) {
  Ev e;
  e.op = static_cast<Op>(in.byte() % kOps);
  switch (e.op) {
  case Op::Move:
  case Op::Click:
    e.scene = in.byte();
    e.x = in.word();
    e.y = in.word();
    break;
  case Op::Press:
  case Op::Key:
    e.scene = in.byte();
    e.arg = in.byte();
    break;
  case Op::Type:
  case Op::Over:
    e.scene = in.byte();
    e.text = decodeText(in);
    break;
  case Op::Close:
    e.scene = in.byte();
    break;
  case Op::Wait:
  case Op::Boxes:
    e.arg = in.byte();
    break;
  case Op::Draw:
    e.x = in.word();
    break;
  case Op::Repeat: {
    // The count byte is read even when the repeat is refused; n runs from 2 to 48.
    const int n = 2 + in.byte() % 47;
    if (!allowRepeat) {
      e.op = Op::Wait; // a repeat inside a repeat: no time at all
      break;
    }
    Ev inner = decode(in, false);
    inner.count = n;
    return inner;
  }
  }
  return e;
}

const std::vector<std::string>& awkwardTexts() {
  static const std::vector<std::string> texts = {
      "",
      "0",
      "1",
      "2",
      "3",
      "4",
      "9.9",
      "10",
      "10.0",
      "29",
      "30",
      "31",
      "9.9.9",
      "-1",
      "+5",
      ".5",
      "5.",
      "-",
      ".",
      "e5",
      "1e3",
      "1e308",
      "1e309",
      "-1e309",
      "1e-400",
      "0x10",
      "nan",
      "inf",
      " 2",
      "\t3",
      "3 ",
      "2abc",
      "abc",
      "２",
      "１０",
      "３ab",
      "−1",
      "ー１",
      "　１",
      "＋５",
      "ごめんなさい",
      "反省しています　もうしません",
      "ok",
      std::string(1, '\0') + "1",
      "\x01\x02\x7F",
      "\x1B[2J",
      "\b\b\b",
      "\r\n2",
      "3\n",
      "\xFF",
      std::string("\xFE\xFF") + "3",
      "3\xC3",
      "\xE3\x81",
      "\xEF\xBC",
      "\xEF\xBC\x91\xEF",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xC0\xAF",
      "123456789012345678901234567890",
      "0.1000000000000000055511151231257827",
      "99999999999999999999",
  };
  return texts;
}

} // namespace fuzz
