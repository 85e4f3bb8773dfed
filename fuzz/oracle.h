// The rules every input is held to, checked as it plays: by the runtime's own
// report of each handler, at each box, and at rest between events. A broken rule
// is reported with the last events played and the last of the front end's log.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/player.h"

namespace fuzz {

// A text as a report shows it: control bytes escaped, the first 40 bytes.
std::string printable(std::string_view t);

class Oracle final : public forms::Observer {
public:
  Oracle(forms::Headless& h, const Failure& fail);
  ~Oracle() override;
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;
  Oracle(Oracle&&) = delete;
  Oracle& operator=(Oracle&&) = delete;

  // Observer
  void handlerStarting(forms::Scene& s, int control, forms::Event e) override;
  void handlerReturned(forms::Scene& s, int control, forms::Event e) override;

  // Between events: no handler or box left open, one instance of each scene, the
  // end as the game may reach it, the clock, the hidden counters.
  void checkAtRest();
  // A box opened: only inside a handler, never over another. boxAnswered() once it is.
  void boxOpened(const std::string& prompt);
  void boxAnswered() { --boxDepth_; }
  // Every kind of input, tried while a box is open: none may reach the game.
  void tryInputWhileBoxOpen(const std::string& prompt);
  // Whether a window other than the named one is on screen, or a timer runs elsewhere.
  [[nodiscard]] bool othersLeft(const std::string& name) const;
  // Closing the named window ended the game: allowed only with nothing else left.
  void closedToEnd(const std::string& name, bool othersWereLeft);

  // One of the last events, for the report.
  void note(long event, std::string what);
  // Reports a broken rule; never returns.
  void fail(const std::string& what) const;

  [[nodiscard]] long handlers() const { return handlers_; }

private:
  std::vector<std::string> snapshot();

  forms::Headless& h_;
  const Failure* fail_;
  std::deque<std::string> recent_;
  long handlers_ = 0;
  int depth_ = 0;
  int boxDepth_ = 0;
  bool endCalled_ = false;
  bool closedToEnd_ = false;
  double lastMs_ = 0;
};

} // namespace fuzz
