#include "look/look.h"

#include <cmath>

namespace forms::look {

namespace {

// Both carried faces are under the SIL Open Font License 1.1 with no reserved font
// name, which lets a cut-down copy go with the game. IPA P Gothic's licence asks a
// changed copy for more (a way back to the original face, and its own terms), so the
// game carries BIZ UDPGothic, drawn to the same metrics, in its place.
constexpr std::array<CarriedFace, 2> kCarried = {{
    {.family = "Botoron Pop", .file = "BotoronPop", .source = "RocknRoll One", .package = "fonts-rocknroll"},
    {.family = "Botoron PGothic",
     .file = "BotoronPGothic",
     .source = "BIZ UDPGothic",
     .package = "fonts-morisawa-bizud-gothic"},
}};
constexpr const CarriedFace& kCarriedPop = kCarried[0];
constexpr const CarriedFace& kCarriedGothic = kCarried[1];

// A heavy, rounded, playful pop face, then heavy rounded gothics.
constexpr std::array<std::string_view, 5> kPopStandIns = {"RocknRoll One", kCarriedPop.family, "M PLUS 2",
                                                          "IPAPGothic", "Noto Sans CJK JP"};
// IPA P Gothic and BIZ UDPGothic are drawn to the metrics of the proportional
// gothic the scenes name.
constexpr std::array<std::string_view, 6> kGothicStandIns = {
    "IPAPGothic", "BIZ UDPGothic", kCarriedGothic.family, "VL PGothic", "Noto Sans CJK JP", "IPAGothic"};

} // namespace

int pixels(double twips) { return static_cast<int>(std::floor(twips / kTwipsPerPixel + 0.5)); }

int pixelsOfPoints(double points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }

std::span<const std::string_view> standIns(std::string_view face) {
  if (face == kPop) {
    return kPopStandIns;
  }
  return kGothicStandIns;
}

const CarriedFace& carriedFor(std::string_view face) { return face == kPop ? kCarriedPop : kCarriedGothic; }

std::span<const CarriedFace> carriedFaces() { return kCarried; }

std::string pictureFile(std::string_view asset) { return std::string(asset) + ".bmp"; }

std::string iconFile(std::string_view asset) { return std::string(asset) + ".ico"; }

} // namespace forms::look
