#include "qt/fonts.h"

#include <QFontDatabase>
#include <algorithm>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <string>

#include "look/look.h"
#include "qt/text.h"

namespace forms::qt {

namespace {

template <auto Free> struct FcDeleter {
  template <typename T> void operator()(T* p) const { Free(p); }
};

// The first family name of every installed face that matches a pattern, in
// fontconfig's order: the name in the locale's language where a face has one.
QStringList familiesMatching(FcPattern* pattern) {
  const std::unique_ptr<FcObjectSet, FcDeleter<FcObjectSetDestroy>> objects(FcObjectSetCreate());
  FcObjectSetAdd(objects.get(), FC_FAMILY);
  const std::unique_ptr<FcFontSet, FcDeleter<FcFontSetDestroy>> fonts(
      FcFontList(nullptr, pattern, objects.get()));
  QStringList names;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* first = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &first) == FcResultMatch) {
      names.append(QString::fromUtf8(reinterpret_cast<const char*>(first)));
    }
  }
  return names;
}

// The name Qt lists an installed family under, asked by any of its names. Fontconfig
// gives a family each name its font carries, the one in the locale's language first,
// and Qt lists it by that first one: under a Japanese locale RocknRoll One is
// "ロックンロール One" and IPAPGothic "IPA Pゴシック". An empty string when none is installed.
QString listedName(const QString& family) {
  const std::unique_ptr<FcPattern, FcDeleter<FcPatternDestroy>> pattern(FcPatternCreate());
  const QByteArray utf8 = family.toUtf8();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.constData()));
  const QStringList listed = QFontDatabase::families();
  QString found;
  for (const QString& name : familiesMatching(pattern.get())) {
    if (!listed.contains(name, Qt::CaseInsensitive)) {
      continue;
    }
    // A face may lead with a narrower name of its own ("M PLUS 2 Black") and answer
    // to the family's too: a face listed under the very name asked for wins.
    if (name.compare(family, Qt::CaseInsensitive) == 0) {
      return name;
    }
    if (found.isEmpty()) {
      found = name;
    }
  }
  return found;
}

// The Debian package of the first stand-in for the gothic, the face a player's typing
// is drawn in: it writes all of Japanese.
constexpr const char* kJapanesePackage = "fonts-ipafont-gothic";

bool isCarried(const QString& family) {
  const auto carried = look::carriedFaces();
  return std::any_of(carried.begin(), carried.end(),
                     [&family](const look::CarriedFace& c) { return qs(c.family) == family; });
}

// The faces the game carries join Qt's fonts of this run. A face that cannot be
// read (it never happens to a good build) leaves its stand-ins to the system's faces.
void registerCarriedFaces() {
  for (const look::CarriedFace& c : look::carriedFaces()) {
    const QString file = QStringLiteral(":/faces/%1.ttf").arg(qs(c.file));
    if (QFontDatabase::addApplicationFont(file) < 0) {
      std::fprintf(stderr, "botoron: the face %s built into the game cannot be read\n",
                   std::string(c.family).c_str());
    }
  }
}

} // namespace

bool systemWritesJapanese() {
  // Fontconfig lists the faces whose characters include all of these; its language
  // test for Japanese asks for a long list of kanji that some good faces miss.
  const std::unique_ptr<FcCharSet, FcDeleter<FcCharSetDestroy>> wanted(FcCharSetCreate());
  for (const char32_t c : {U'あ', U'ア', U'日', U'本', U'語'}) {
    FcCharSetAddChar(wanted.get(), c);
  }
  const std::unique_ptr<FcPattern, FcDeleter<FcPatternDestroy>> pattern(FcPatternCreate());
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
  const QStringList found = familiesMatching(pattern.get());
  return std::any_of(found.begin(), found.end(), [](const QString& family) { return !isCarried(family); });
}

QStringList substitutesFor(std::string_view face) {
  QStringList families;
  for (const std::string_view family : look::standIns(face)) {
    families.append(qs(family));
  }
  return families;
}

QStringList installedSubstitutesFor(std::string_view face) {
  const QStringList registered = QFontDatabase::families();
  QStringList found;
  for (const QString& family : substitutesFor(face)) {
    // A carried face is known to Qt alone, as an application font; the system's
    // faces are asked of fontconfig by every name they carry.
    const QString name =
        isCarried(family) ? (registered.contains(family) ? family : QString()) : listedName(family);
    if (!name.isEmpty() && !found.contains(name)) {
      found.append(name);
    }
  }
  return found;
}

QFont fontFor(const std::optional<Font>& font) {
  const Font f = look::fontOf(font);
  QFont q;
  if (const QStringList families = installedSubstitutesFor(f.face); !families.isEmpty()) {
    q.setFamilies(families);
  }
  q.setPixelSize(look::pixelsOfPoints(f.points));
  q.setWeight(look::isBold(f) ? QFont::Bold : QFont::Normal);
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  q.setStrikeOut(f.strikethrough);
  return q;
}

void installFontSubstitutions() {
  // Asked before the carried faces join the fonts of this run: whether the system
  // can draw what the player types beyond the game's own texts.
  if (!systemWritesJapanese()) {
    std::fprintf(stderr,
                 "botoron: no Japanese font is installed, so what you type may show as empty boxes; "
                 "the Debian package %s brings one\n",
                 kJapanesePackage);
  }
  registerCarriedFaces();
  for (const std::string_view face : look::kNamedFaces) {
    QFont::insertSubstitutions(qs(face), installedSubstitutesFor(face));
  }
}

} // namespace forms::qt
