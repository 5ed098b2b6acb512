// A small strict JSON reader for the tests of the JSON document: checks the
// grammar of RFC 8259 (no NaN, no trailing commas, no control characters in
// strings, one value and nothing after it) and keeps each number as the text
// it was written in, so that a test can convert it exactly.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace truv::testing {

// One JSON value. The type says which of the other fields carry meaning; those that do not apply
// keep their defaults, so an array has no members and a null has empty text.
struct Json {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  std::string text;  // a number as written, or a decoded string
  std::vector<Json> items;                           // array elements
  // A vector of pairs and not a map, so that a test can check the order in which the members were
  // written.
  std::vector<std::pair<std::string, Json>> members;  // object members in order

  bool is_null() const { return type == Type::kNull; }

  // The member `key` of an object; throws when there is none.
  const Json& operator[](std::string_view key) const {
    for (const auto& [k, v] : members) {
      if (k == key) return v;
    }
    throw std::out_of_range("no member '" + std::string(key) + "'");
  }
  // Counts from 0. An index past the end, or a value that is not an array, throws
  // std::out_of_range.
  const Json& operator[](std::size_t i) const { return items.at(i); }
  // Also false for a value that is not an object, since its members are empty.
  bool has(std::string_view key) const {
    for (const auto& m : members) {
      if (m.first == key) return true;
    }
    return false;
  }
};

namespace json_detail {

// Recursive descent over one cursor, at_, which moves forward only. A parsing method leaves the
// cursor just past what it read, and the first fault throws out of the whole parse. The parser
// only views the text, while the Json it returns holds copies and may outlive it.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  Json document() {
    Json v = value();
    space();
    if (at_ < s_.size()) fail("text after the document");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error("JSON: " + why + " at byte " + std::to_string(at_));
  }
  // The end of the text reads as '\0'. No JSON token begins with that character, so truncated
  // input ends in the ordinary failure paths without separate checks.
  char peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++at_;
  }
  // Checks its own letters only. In "truex" the x is left for the caller, and document() rejects
  // it as text after the document.
  void word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) fail("bad literal");
    at_ += w.size();
  }

  Json value() {
    space();
    Json v;
    const char c = peek();
    if (c == '{') {
      v.type = Json::Type::kObject;
      ++at_;
      space();
      if (peek() == '}') {
        ++at_;
        return v;
      }
      for (;;) {
        space();
        std::string key = string();
        // The lookup by key returns the first match, so a second member of the same name would
        // otherwise go unseen.
        for (const auto& m : v.members) {
          if (m.first == key) fail("duplicate key '" + key + "'");
        }
        space();
        expect(':');
        // emplace_back takes both arguments by reference, so key is moved from only after value()
        // has returned.
        v.members.emplace_back(std::move(key), value());
        space();
        // After a comma the loop goes back to string(), which insists on a quote; that is how
        // {"a":1,} is rejected.
        if (peek() == ',') {
          ++at_;
          continue;
        }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.type = Json::Type::kArray;
      ++at_;
      space();
      if (peek() == ']') {
        ++at_;
        return v;
      }
      for (;;) {
        // After a comma a closing bracket reaches number() and fails there for want of a digit, so
        // [1,] is rejected.
        v.items.push_back(value());
        space();
        if (peek() == ',') {
          ++at_;
          continue;
        }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.type = Json::Type::kString;
      v.text = string();
      return v;
    }
    if (c == 't' || c == 'f') {
      v.type = Json::Type::kBool;
      v.boolean = c == 't';
      word(v.boolean ? "true" : "false");
      return v;
    }
    if (c == 'n') {
      word("null");
      return v;
    }
    // Whatever has not matched by now must be a number. Stray characters and the end of the text
    // land here too and fail on the missing digit.
    v.type = Json::Type::kNumber;
    v.text = number();
    return v;
  }

  std::string number() {
    const std::size_t start = at_;
    auto digits = [&] {
      const std::size_t from = at_;
      while (peek() >= '0' && peek() <= '9') ++at_;
      if (at_ == from) fail("expected a digit");
    };
    if (peek() == '-') ++at_;
    // A leading zero stands alone: "01" yields "0", and the caller then fails on the 1.
    if (peek() == '0') {
      ++at_;
    } else {
      digits();
    }
    if (peek() == '.') {
      ++at_;
      digits();
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      digits();
    }
    return std::string(s_.substr(start, at_ - start));
  }

  unsigned hex4() {
    unsigned u = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = peek();
      ++at_;
      u <<= 4;
      if (h >= '0' && h <= '9') u |= unsigned(h - '0');
      else if (h >= 'a' && h <= 'f') u |= unsigned(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') u |= unsigned(h - 'A' + 10);
      else fail("bad \\u escape");
    }
    return u;
  }

  // Needs a code point up to 0x10FFFF that is no surrogate, which string() ensures. Example:
  // 0x20AC becomes E2 82 AC.
  static void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      if (at_ >= s_.size()) fail("unterminated string");
      // Read as unsigned, because bytes from 0x80 up would be negative in a signed char and count
      // as control characters. They are copied to the output unchanged.
      const unsigned char c = static_cast<unsigned char>(s_[at_++]);
      if (c == '"') return out;
      if (c < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += char(c);
        continue;
      }
      const char e = peek();
      ++at_;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate means nothing alone, so the second escape must follow at once. D83D
            // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            word("\\u");
            const unsigned lo = hex4();
            if (lo < 0xDC00 || lo > 0xDFFF) fail("unpaired surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("unpaired surrogate");
          }
          put_utf8(out, cp);
          break;
        }
        default: fail("bad escape");
      }
    }
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

}  // namespace json_detail

// Parses a whole document; throws std::runtime_error on the first fault.
inline Json parse_json(std::string_view text) { return json_detail::Parser(text).document(); }

}  // namespace truv::testing
