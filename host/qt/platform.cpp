/*
 * Builds the platform record on the first call, from Qt's platform name: under Wayland every flag
 * is set, and elsewhere all stay false.
 */
#include "qt/platform.h"

#include <QGuiApplication>

namespace forms::qt {

const Platform& platform() {
  static const Platform p = [] {
    Platform out;
    if (QGuiApplication::platformName() == QStringLiteral("wayland")) {
      out.compositorPlaces = true;
      out.minimizeOnlyOnceMapped = true;
      out.mayRefuseMinimize = true;
      out.mayIgnoreMaximize = true;
      out.mayRaiseOverBox = true;
    }
    return out;
  }();
  return p;
}

} // namespace forms::qt
