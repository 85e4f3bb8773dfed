// What the desktop platform lets a client do with its windows, read once when the
// first window is made. The rest of the desktop front end asks this record, never
// the platform's name: under X11 the game places its windows and the window
// manager grants minimize and maximize; a Wayland compositor places every window
// itself and may refuse either.
#pragma once

namespace forms::qt {

struct Platform {
  // The compositor places every window, boxes included: a design position means
  // nothing, and a box opens over its scene only as that scene's dialog.
  bool compositorPlaces = false;
  // A minimize asked of a window that is not on screen yet is dropped: ask once
  // it has been exposed.
  bool minimizeOnlyOnceMapped = false;
  // A minimize or a maximize may be refused (sway has neither): a window the game
  // minimizes may stay on screen with the keyboard, and a maximized one keeps
  // the size it asked for.
  bool mayRefuseMinimize = false;
  bool mayIgnoreMaximize = false;
  // The compositor may raise a scene over the box that blocks it (sway does, on
  // a click), and a client cannot take the focus back: windows map anew instead.
  bool mayRaiseOverBox = false;
};

// The record for the platform this program runs on (needs the QGuiApplication).
const Platform& platform();

} // namespace forms::qt
