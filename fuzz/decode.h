// How the player reads its bytes: the events of the format player.h describes,
// and the numbers their operands stand for. The driver plays what decode() reads;
// Script writes the same bytes back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/player.h"

namespace fuzz {

inline constexpr std::array<float, 8> kEdgeDraws = {
    0.0F, 0.2F, 0.19999999F, 0.20000002F, 0.99999994F, 0.5F, 0.1F, 0.3F,
};

double waitMs(std::uint8_t a);
double boxMs(std::uint8_t m);
float drawOf(std::uint16_t r);

std::string sceneNumbered(int n);

// Where a scene's window opens: its points are spread over that client area.
forms::Size clientOf(const forms::SceneDef& def);

const forms::SceneDef* defIn(const std::vector<forms::SceneEntry>& catalog, std::string_view name);

// A point over the client area and a quarter of it beyond each edge, in whole twips.
double spread(std::uint16_t v, forms::Twips size);

// The game's own scenes, which scripts name and the plain play() plays; kept by the driver.
const std::vector<forms::SceneEntry>& gameCatalog();

struct Reader {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  [[nodiscard]] bool more() const { return pos < size; }
  std::uint8_t byte() { return pos < size ? data[pos++] : std::uint8_t{0}; }
  std::uint16_t word() {
    const unsigned hi = byte();
    const unsigned lo = byte();
    return static_cast<std::uint16_t>((hi << 8U) | lo);
  }
};

struct Ev {
  Op op = Op::Wait;
  std::uint8_t scene = 0;
  std::uint16_t x = 0, y = 0;
  std::uint8_t arg = 0;
  std::string text;
  int count = 1;
};

// The next event; a repeat comes back as the event it repeats, with its count.
Ev decode(Reader& in, bool allowRepeat);

} // namespace fuzz
