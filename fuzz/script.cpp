// The seed playthroughs' writer: events named by scene and control, written as
// the bytes decode() reads back.
#include "fuzz/player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "fuzz/decode.h"

namespace fuzz {

using namespace forms;

namespace {

// Aborts the seed writer on anything not starting with "Form" followed by a number.
int sceneNumber(std::string_view name) {
  if (name.size() < 5 || name.substr(0, 4) != "Form") {
    std::fprintf(stderr, "fuzz script: not a scene name: %.*s\n", static_cast<int>(name.size()), name.data());
    std::abort();
  }
  return std::stoi(std::string(name.substr(4)));
}

} // namespace

// The start byte: the player takes it modulo 17, and 0 means the program's own start.
Script::Script(int start) { bytes_.push_back(static_cast<std::uint8_t>(start)); }

void Script::event(Op op, std::string_view sceneName) {
  bytes_.push_back(static_cast<std::uint8_t>(op));
  // The player maps 128 + (n - 1) back to Form((n - 1) % 16 + 1), so Form1 to Form16 round-trip.
  bytes_.push_back(static_cast<std::uint8_t>(128 + (sceneNumber(sceneName) - 1)));
}

void Script::point(std::string_view sceneName, PointF p) {
  // The inverse of spread() for each axis: width 4800 and x = 0 give (1200 * 65536 / 7200),
  // rounded to 10923, which spreads back to 0. Points beyond the spread range are pinned to 0 or
  // 65535.
  const Size area = clientOf(*defIn(gameCatalog(), sceneName));
  for (const auto& [v, size] : {std::pair{p.x, area.width}, std::pair{p.y, area.height}}) {
    const double s = std::max(size, 1);
    const long code = std::lround((v + s / 4) * 65536.0 / (1.5 * s));
    const auto word = static_cast<std::uint16_t>(std::clamp(code, 0L, 65535L));
    bytes_.push_back(static_cast<std::uint8_t>(word >> 8U));
    bytes_.push_back(static_cast<std::uint8_t>(word & 0xFFU));
  }
}

Script& Script::move(std::string_view s, PointF p) {
  event(Op::Move, s);
  point(s, p);
  return *this;
}

Script& Script::click(std::string_view s, PointF p) {
  event(Op::Click, s);
  point(s, p);
  return *this;
}

Script& Script::press(std::string_view s, std::string_view control) {
  const int i = defIn(gameCatalog(), s)->indexOf(control);
  if (i < 0) {
    std::fprintf(stderr, "fuzz script: no such control: %.*s\n", static_cast<int>(control.size()),
                 control.data());
    std::abort();
  }
  event(Op::Press, s);
  // The index within the scene's definition; the player takes it modulo the loaded scene's control
  // count.
  bytes_.push_back(static_cast<std::uint8_t>(i));
  return *this;
}

Script& Script::key(std::string_view s, Key k) {
  event(Op::Key, s);
  // The player takes this byte modulo 4.
  bytes_.push_back(static_cast<std::uint8_t>(k));
  return *this;
}

void Script::text(std::string_view t) {
  // 0xA0 selects the length-and-raw-bytes form; callers keep texts to 255 bytes.
  bytes_.push_back(0xA0);
  bytes_.push_back(static_cast<std::uint8_t>(t.size()));
  bytes_.insert(bytes_.end(), t.begin(), t.end());
}

Script& Script::type(std::string_view s, std::string_view t) {
  do {
    // Cut into pieces of 255 bytes, one type event each; an empty text still writes one event.
    const std::string_view chunk = t.substr(0, 255);
    t.remove_prefix(chunk.size());
    event(Op::Type, s);
    text(chunk);
  } while (!t.empty());
  return *this;
}

Script& Script::typeOver(std::string_view s, std::string_view t) {
  const std::string_view first = t.substr(0, 255);
  event(Op::Over, s);
  text(first);
  if (t.size() > first.size()) {
    type(s, t.substr(first.size()));
  }
  return *this;
}

Script& Script::typeAwkward(std::string_view s, int entry) {
  event(Op::Type, s);
  // Written as the T byte itself, so it selects entry % table size only while below 0xA0.
  bytes_.push_back(static_cast<std::uint8_t>(entry));
  return *this;
}

Script& Script::close(std::string_view s) {
  event(Op::Close, s);
  return *this;
}

Script& Script::wait(int ms) {
  do {
    int a = 0;
    int step = 0;
    if (ms >= 1000) {
      // 1234 ms writes 202 (1200 ms), then 34 (34 ms); at most 6500 ms per event. Zero still
      // writes a single wait of 0.
      step = std::min(6500, ms - ms % 100);
      a = 200 + (step - 1000) / 100;
    } else if (ms >= 100) {
      step = ms - ms % 10;
      a = 100 + (step - 100) / 10;
    } else {
      step = ms;
      a = ms;
    }
    bytes_.push_back(static_cast<std::uint8_t>(Op::Wait));
    bytes_.push_back(static_cast<std::uint8_t>(a));
    ms -= step;
  } while (ms > 0);
  return *this;
}

Script& Script::draw(float r) {
  bytes_.push_back(static_cast<std::uint8_t>(Op::Draw));
  const auto edge = std::find(kEdgeDraws.begin(), kEdgeDraws.end(), r);
  // A value found in kEdgeDraws gets its reserved code, so 0.5 is written as 0xFFFD; any other
  // value is rounded and clamped below the reserved codes.
  const long code = edge != kEdgeDraws.end() ? 0xFFF8 + (edge - kEdgeDraws.begin())
                                             : std::clamp(std::lround(r * 65536.0), 0L, 0xFFF7L);
  bytes_.push_back(static_cast<std::uint8_t>(code >> 8));
  bytes_.push_back(static_cast<std::uint8_t>(code & 0xFF));
  return *this;
}

Script& Script::boxes(int answerAfterMs, bool tryInput) {
  // 1000 ms writes 104, which boxMs reads back as 4 * 250 = 1000; the top bit carries tryInput.
  const int m = answerAfterMs < 100 ? answerAfterMs : std::min(127, 100 + answerAfterMs / 250);
  bytes_.push_back(static_cast<std::uint8_t>(Op::Boxes));
  bytes_.push_back(static_cast<std::uint8_t>(m | (tryInput ? 0x80 : 0)));
  return *this;
}

Script& Script::times(int n) {
  bytes_.push_back(static_cast<std::uint8_t>(Op::Repeat));
  // The player reads 2 + byte % 47, so clamping to 2-48 writes bytes 0-46 that read back
  // unchanged.
  bytes_.push_back(static_cast<std::uint8_t>(std::clamp(n, 2, 48) - 2));
  return *this;
}

} // namespace fuzz
