// The pictures and the icons, as built into the program.
#include "qt/widgets.h"

#include <QHash>

#include "qt/text.h"

namespace forms::qt {

QImage pictureFor(std::string_view asset) {
  static QHash<QString, QImage> cache;
  if (asset.empty()) {
    return {};
  }
  const QString key = qs(asset);
  auto it = cache.find(key);
  if (it == cache.end()) {
    it = cache.insert(key, QImage(QStringLiteral(":/assets/") + qs(look::pictureFile(asset))));
  }
  return *it;
}

QIcon iconFor(std::string_view asset) {
  if (asset.empty()) {
    return {};
  }
  return QIcon(QStringLiteral(":/assets/") + qs(look::iconFile(asset)));
}

} // namespace forms::qt
