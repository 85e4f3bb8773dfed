// Stand-ins for the faces the scenes name, each able to show Japanese: the system's
// own faces where it has them, and the faces the game carries where it has not.
#pragma once

#include <QFont>
#include <QStringList>
#include <optional>

#include "model/model.h"

namespace forms::qt {

// The families tried, best first, for a face a scene names.
QStringList substitutesFor(std::string_view face);
// Those of them that are there, best first: the system's installed faces, each by the
// name Qt lists it under, which follows the locale's language, and the face the game
// carries, which writes every text of the game wherever the system has no such face.
QStringList installedSubstitutesFor(std::string_view face);
// Whether a face of the system's own, not one the game carries, writes Japanese: what
// the player types may need glyphs beyond the game's texts.
bool systemWritesJapanese();
// The font a control draws with: its own record, or the default 9-point gothic.
QFont fontFor(const std::optional<Font>& font);
// Registers the faces the game carries and the substitutions with Qt, so that the
// named faces resolve too. Where the system has no Japanese face of its own, says
// once on standard error which Debian package brings one, for what the player types.
void installFontSubstitutions();

} // namespace forms::qt
