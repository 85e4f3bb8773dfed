// The game's message box on the desktop: its title, the prompt alone and one OK,
// modal to the whole game, in a nested loop that returns once the player has
// pressed OK or closed it.
#pragma once

#include <QString>
#include <functional>

class QMessageBox;
class QWidget;
class QWindow;

namespace forms::qt {

struct BoxRequest {
  QString title;
  QString prompt;
  // The window of the scene whose handler opens the box, or nullptr.
  QWidget* opener = nullptr;
  // Whether a window is one of the scenes' (a compositor may raise one over the box).
  std::function<bool(QWindow*)> isScene;
  // Called with the box just before it opens (a test arranges its answer here).
  std::function<void(QMessageBox&)> onOpen;
  // Called the moment the player answers it, while its loop still runs.
  std::function<void()> answered;
};

void runMessageBox(const BoxRequest& request);

} // namespace forms::qt
