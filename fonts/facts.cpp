// Run at build time: prints, as JSON, what the faces the game carries are made
// from: the stand-ins for each face the scenes name, the carried faces, and every
// caption and text of the scene definitions. The scenes' handlers add their own
// texts, which the cutting script reads from their sources. The desktop build runs
// it natively, the page's build under node.
#include <cstdio>
#include <string>
#include <string_view>

#include "look/look.h"
#include "runtime/runtime.h"
#include "scenes/scenes.h"
#include "web/message.h"

namespace {

void printString(std::string_view s) {
  std::string out;
  forms::web::Message::quoteInto(out, s);
  std::fputs(out.c_str(), stdout);
}

} // namespace

// Out of memory is the only way out, and it should fail the build step.
int main() { // NOLINT(bugprone-exception-escape)
  std::fputs("{\"faces\": {", stdout);
  bool firstFace = true;
  for (const std::string_view face : forms::look::kNamedFaces) {
    std::fputs(firstFace ? "\n  " : ",\n  ", stdout);
    firstFace = false;
    printString(face);
    std::fputs(": [", stdout);
    bool first = true;
    for (const std::string_view family : forms::look::standIns(face)) {
      std::fputs(first ? "" : ", ", stdout);
      first = false;
      printString(family);
    }
    std::fputs("]", stdout);
  }
  std::fputs("\n},\n\"carried\": [", stdout);
  bool firstCarried = true;
  for (const forms::look::CarriedFace& c : forms::look::carriedFaces()) {
    std::fputs(firstCarried ? "\n  {" : ",\n  {", stdout);
    firstCarried = false;
    bool firstField = true;
    for (const auto& [key, value] : {std::pair{"family", c.family}, std::pair{"file", c.file},
                                     std::pair{"source", c.source}, std::pair{"package", c.package}}) {
      std::fputs(firstField ? "" : ", ", stdout);
      firstField = false;
      printString(key);
      std::fputs(": ", stdout);
      printString(value);
    }
    std::fputs("}", stdout);
  }
  std::fputs("\n],\n\"texts\": [\n  ", stdout);
  printString(forms::Runtime::kTitle);
  for (const forms::SceneEntry& e : scenes::catalog()) {
    std::fputs(",\n  ", stdout);
    printString(e.def->caption);
    for (const forms::ControlDef& c : e.def->controls) {
      for (const std::string_view t : {c.caption, c.text}) {
        if (!t.empty()) {
          std::fputs(",\n  ", stdout);
          printString(t);
        }
      }
    }
  }
  std::fputs("\n]}\n", stdout);
  return 0;
}
