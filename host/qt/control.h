// The runtime's record of the control a widget shows, for the widgets' files.
#pragma once

#include <cstddef>

#include "runtime/runtime.h"

namespace forms::qt {

inline const Control& controlOf(const Scene& scene, int i) {
  return scene.controls()[static_cast<std::size_t>(i)];
}

} // namespace forms::qt
