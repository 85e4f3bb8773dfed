// One message from the game to the page, written as a JSON object: {"op": ..., ...}.
// The page reads every message through one function and hands it to the part of the
// page its "op" names, so neither side keeps a list of positional arguments, and the
// model's enumerations travel by their names.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace forms::web {

class Message {
public:
  explicit Message(std::string_view op) {
    out_ = "{";
    str("op", op);
  }

  Message& str(std::string_view key, std::string_view value) {
    name(key);
    quote(value);
    return *this;
  }
  Message& integer(std::string_view key, std::int64_t value) {
    name(key);
    out_ += std::to_string(value);
    return *this;
  }
  // A scene's serial: JavaScript's numbers hold every whole number up to 2^53 exactly.
  Message& id(std::string_view key, std::uint64_t value) {
    name(key);
    out_ += std::to_string(value);
    return *this;
  }
  Message& number(std::string_view key, double value) {
    name(key);
    if (!std::isfinite(value)) {
      out_ += "0";
      return *this;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    out_ += buf;
    return *this;
  }
  Message& flag(std::string_view key, bool value) {
    name(key);
    out_ += value ? "true" : "false";
    return *this;
  }
  // A value already written as JSON: an object of names, say.
  Message& json(std::string_view key, std::string_view value) {
    name(key);
    out_ += value;
    return *this;
  }

  [[nodiscard]] std::string text() const { return out_ + "}"; }

  // A JSON string: quotes, backslashes and control characters escaped; the rest of
  // the UTF-8 passes as it is.
  static void quoteInto(std::string& out, std::string_view s) {
    out.push_back('"');
    for (const char c : s) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out.push_back('\\');
        out.push_back(c);
      } else if (u < 0x20) {
        constexpr const char* digits = "0123456789abcdef";
        out += "\\u00";
        out.push_back(digits[u >> 4U]);
        out.push_back(digits[u & 0xFU]);
      } else {
        out.push_back(c);
      }
    }
    out.push_back('"');
  }

private:
  void name(std::string_view key) {
    if (out_.size() > 1) {
      out_.push_back(',');
    }
    quote(key);
    out_.push_back(':');
  }
  void quote(std::string_view s) { quoteInto(out_, s); }

  std::string out_;
};

} // namespace forms::web
