// How the story reads to a screen reader, through Qt's bridge to the desktop's
// accessibility bus. Each scene window is a frame named by its caption (an
// untitled one by what it is, though its bar stays empty) and described by the
// labels in sight, so that arriving in a scene says what a sighted player reads
// first. A label is a label named by its caption, and a picture box an image named
// by what its picture shows. Buttons and text boxes are Qt's own and already say
// their captions and texts; a text box with a label on its line is labelled by it.
// Only what the player can reach is exposed: a hidden control is left out of its
// container, and comes in when it is shown; a control that lies outside the client
// area stays in (the keyboard still reaches it) but is marked as not on screen.
// Lines and timers are not exposed at all. A message box is an alert named by its
// title, its prompt the label inside it.
#pragma once

#include <QString>
#include <string_view>

#include "runtime/runtime.h"

class QWidget;

namespace forms::qt {

class SceneWindow;

// Once the QApplication exists: from then on Qt asks here for the scene windows,
// labels, picture boxes and message boxes.
void installAccessibility();

// A scene's name to a screen reader: its caption, or for an untitled scene what it
// is ("線の迷路" for the maze).
QString spokenName(const SceneDef& scene);

// Once a scene's widgets are built: each text box that a label names gets that label
// as its own, the relation a screen reader says it by.
void linkLabels(SceneWindow& window);

// The short description of a picture asset, as the table beside the pictures
// gives it; empty for a box that shows no picture.
QString pictureDescription(std::string_view asset);

// After the runtime changed a control's property: tells a screen reader what it
// needs to know (a name that changed, a control that came or went). `wasHidden` is
// whether the control's widget was hidden before the change.
void announceChange(QWidget& control, Property what, bool wasHidden);

} // namespace forms::qt
