// A small strict XML 1.0 reader for the drawing tests: checks that a
// document is well formed (UTF-8, allowed characters, one root, matching
// tags, quoted and unique attributes, valid references, no DTD) and returns
// its elements with their decoded attributes and character data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace truv::testing {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // character data directly inside, references decoded
  int parent = -1;   // index into XmlDocument::elements, -1 for the root

  // The pointer refers into this element's own list, so it lasts only as long as the element stays
  // in place and unchanged. Null means the attribute is absent, which differs from one present
  // with an empty value.
  const std::string* attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

// On a fault ok is false and error is set, while elements keeps whatever was read before it;
// callers should test ok before trusting the list.
struct XmlDocument {
  bool ok = false;
  std::string error;  // first fault found, with its byte offset
  // In document order of the start tags, so a parent's index is always lower than those of its
  // children and the root is element 0.
  std::vector<XmlElement> elements;

  // Index of the element whose id attribute is `id`, or -1.
  int find_id(std::string_view id) const {
    // The first match wins; a repeated id is not reported as a fault.
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const std::string* v = elements[i].attribute("id");
      if (v && *v == id) return static_cast<int>(i);
    }
    return -1;
  }
  // Climbs the parent links from the element itself, so an element counts as inside itself. The
  // walk ends because parent indices fall down to -1. An ancestor of -1, as find_id gives for a
  // missing id, matches nothing.
  bool inside(int element, int ancestor) const {
    for (int e = element; e >= 0; e = elements[static_cast<std::size_t>(e)].parent) {
      if (e == ancestor) return true;
    }
    return false;
  }
};

namespace xml_detail {

// Recursive descent over one string: pos_ is the shared read position and error_ the shared
// failure flag. The parsing methods return no status, so each caller must test error_ after a call
// that can fail, before it reads on. An object serves for one run, since neither the position nor
// the document is reset.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  XmlDocument run() {
    // Goes first because the later steps copy bytes and accept any byte from 0x80 up in names
    // without checking the encoding again.
    if (!check_characters()) return done();
    // The white space after the five letters tells the declaration from an instruction such as
    // <?xml-stylesheet ...?>, which is left to misc(). The contents of the declaration are skipped
    // unchecked.
    if (starts("<?xml") && s_.size() > 5 && is_space(s_[5])) {
      const auto end = s_.find("?>");
      if (end == std::string_view::npos) return fail("unterminated XML declaration");
      pos_ = end + 2;
    }
    misc();
    if (!error_.empty()) return done();
    if (starts("<!DOCTYPE")) return fail("document type declarations are not accepted");
    if (!starts("<")) return fail("no root element");
    element(-1);
    if (!error_.empty()) return done();
    misc();
    if (!error_.empty()) return done();
    // misc() stops at the first thing it does not know, so a second root or stray text leaves pos_
    // short of the end.
    if (pos_ != s_.size()) return fail("content after the root element");
    doc_.ok = true;
    return done();
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool name_start(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
  }
  static bool name_char(unsigned char c) {
    return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  // Of the control characters below 0x20 only tab, line feed and carriage return pass. The gaps in
  // the ranges shut out the surrogates and U+FFFE and U+FFFF.
  static bool xml_char(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
  }

  // Keeps the first fault and ignores later ones. The offset is pos_ at the time of the call, so a
  // caller that scans with its own index must set pos_ beforehand. The returned copy matters just
  // to run(); the helpers drop it.
  XmlDocument fail(const std::string& why) {
    if (error_.empty()) error_ = why + " at byte " + std::to_string(pos_);
    return done();
  }
  XmlDocument done() {
    doc_.error = error_;
    if (!error_.empty()) doc_.ok = false;
    return doc_;
  }
  // Needs pos_ <= s_.size(), as substr throws beyond that. At the very end the view is empty and
  // matches no token, so no separate length test is needed.
  bool starts(std::string_view t) const { return s_.substr(pos_, t.size()) == t; }
  void skip_space() {
    while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
  }

  // Every byte sequence must be UTF-8 for a character XML 1.0 allows.
  bool check_characters() {
    std::size_t i = 0;
    while (i < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[i]);
      std::size_t len = 1;
      std::uint32_t cp = c;
      std::uint32_t least = 0;
      if (c >= 0x80) {
        // The lead byte gives the length and the top bits of the code point, and least is the
        // smallest value that needs that length. For C2 B0, cp starts as 2 and becomes (2 << 6) |
        // 0x30 = 0xB0, not below 0x80. C0 and C1 could only begin overlong forms, and bytes above
        // F4 would pass U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
          len = 2, cp = c & 0x1Fu, least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
          len = 3, cp = c & 0x0Fu, least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
          len = 4, cp = c & 0x07u, least = 0x10000;
        } else {
          pos_ = i;
          fail("invalid UTF-8 lead byte");
          return false;
        }
        if (i + len > s_.size()) {
          pos_ = i;
          fail("truncated UTF-8 sequence");
          return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
          const auto cc = static_cast<unsigned char>(s_[i + k]);
          if ((cc & 0xC0u) != 0x80u) {
            pos_ = i;
            fail("invalid UTF-8 continuation byte");
            return false;
          }
          cp = (cp << 6) | (cc & 0x3Fu);
        }
        // The lead byte alone does not settle this: E0 80 80 has the right shape but yields 0,
        // below 0x800, and ED A0 80 yields the surrogate U+D800.
        if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF)) {
          pos_ = i;
          fail("overlong or surrogate UTF-8 sequence");
          return false;
        }
      }
      if (!xml_char(cp)) {
        pos_ = i;
        fail("character not allowed in XML 1.0");
        return false;
      }
      i += len;
    }
    return true;
  }

  std::string name() {
    const std::size_t start = pos_;
    if (pos_ >= s_.size() || !name_start(static_cast<unsigned char>(s_[pos_]))) {
      fail("expected a name");
      return {};
    }
    while (pos_ < s_.size() && name_char(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  // A reference starting at '&'; appends its character to `out`.
  void reference(std::string& out) {
    const auto semi = s_.find(';', pos_);
    // Allows at most 11 characters between '&' and ';', so a bare '&' is reported as such instead
    // of being paired with a semicolon far along. pos_ is still on the '&', which is the offset
    // the message gives.
    if (semi == std::string_view::npos || semi - pos_ > 12) {
      fail("'&' that does not start a reference");
      return;
    }
    const std::string_view ref = s_.substr(pos_ + 1, semi - pos_ - 1);
    std::uint32_t cp = 0;
    if (ref == "amp") {
      cp = '&';
    } else if (ref == "lt") {
      cp = '<';
    } else if (ref == "gt") {
      cp = '>';
    } else if (ref == "quot") {
      cp = '"';
    } else if (ref == "apos") {
      cp = '\'';
    } else if (ref.size() >= 2 && ref[0] == '#') {
      const bool hex = ref[1] == 'x';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) {
        fail("empty character reference");
        return;
      }
      for (char ch : digits) {
        int dv = -1;
        if (ch >= '0' && ch <= '9') dv = ch - '0';
        if (hex && ch >= 'a' && ch <= 'f') dv = ch - 'a' + 10;
        if (hex && ch >= 'A' && ch <= 'F') dv = ch - 'A' + 10;
        if (dv < 0) {
          fail("bad digit in a character reference");
          return;
        }
        cp = cp * (hex ? 16u : 10u) + static_cast<std::uint32_t>(dv);
        // Stopping here keeps cp from wrapping round in 32 bits to an allowed value; the check
        // after the loop then refuses it.
        if (cp > 0x10FFFF) break;
      }
      if (!xml_char(cp)) {
        fail("character reference to a character XML does not allow");
        return;
      }
    } else {
      fail("unknown entity reference");
      return;
    }
    // UTF-8 of cp.
    if (cp < 0x80) {
      // For &#233; cp is 0xE9, which gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    pos_ = semi + 1;
  }

  void comment() {
    pos_ += 4;
    const auto end = s_.find("--", pos_);
    if (end == std::string_view::npos) {
      fail("unterminated comment");
      return;
    }
    // XML forbids "--" within a comment, so the first one found must belong to "-->". An ending of
    // "--->" fails too, as its first two hyphens are followed by a third.
    if (end + 2 >= s_.size() || s_[end + 2] != '>') {
      pos_ = end;
      fail("'--' inside a comment");
      return;
    }
    pos_ = end + 3;
  }

  void processing_instruction() {
    pos_ += 2;
    const std::string target = name();
    if (!error_.empty()) return;
    // The target xml is reserved in any mix of case; OR with 0x20 turns a capital letter into its
    // small one.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
        (target[2] | 0x20) == 'l') {
      fail("XML declaration not at the start");
      return;
    }
    const auto end = s_.find("?>", pos_);
    if (end == std::string_view::npos) {
      fail("unterminated processing instruction");
      return;
    }
    pos_ = end + 2;
  }

  // Whitespace, comments and processing instructions.
  void misc() {
    for (;;) {
      skip_space();
      if (starts("<!--")) {
        comment();
      } else if (starts("<?")) {
        processing_instruction();
      } else {
        return;
      }
      if (!error_.empty()) return;
    }
  }

  // Expects pos_ on the '<' and on success leaves it just behind the element's end. Child elements
  // are read by recursion, so the call depth equals the nesting depth.
  void element(int parent) {
    ++pos_;  // '<'
    XmlElement e;
    e.parent = parent;
    e.name = name();
    if (!error_.empty()) return;
    for (;;) {
      const std::size_t before = pos_;
      skip_space();
      if (pos_ >= s_.size()) {
        fail("unterminated start tag");
        return;
      }
      // Tested before the white-space rule, because a tag may close directly after its name or
      // last attribute, while a="1"b="2" must fail.
      if (starts("/>") || starts(">")) break;
      if (pos_ == before) {
        fail("attributes must be separated by white space");
        return;
      }
      std::string key = name();
      if (!error_.empty()) return;
      if (e.attribute(key)) {
        fail("duplicate attribute " + key);
        return;
      }
      skip_space();
      if (!starts("=")) {
        fail("expected '=' after attribute name");
        return;
      }
      ++pos_;
      skip_space();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) {
        fail("attribute value not quoted");
        return;
      }
      const char quote = s_[pos_++];
      std::string value;
      while (pos_ < s_.size() && s_[pos_] != quote) {
        // Only a literal '<' is refused; one written as &lt; comes in through reference() and is
        // not examined again.
        if (s_[pos_] == '<') {
          fail("'<' in an attribute value");
          return;
        }
        if (s_[pos_] == '&') {
          reference(value);
          if (!error_.empty()) return;
        } else {
          value += s_[pos_++];
        }
      }
      if (pos_ >= s_.size()) {
        fail("unterminated attribute value");
        return;
      }
      ++pos_;
      e.attributes.emplace_back(std::move(key), std::move(value));
    }
    // Stored before the content is read, so that children can name this index as their parent and
    // come after it in the list.
    const int index = static_cast<int>(doc_.elements.size());
    doc_.elements.push_back(e);
    if (starts("/>")) {
      pos_ += 2;
      return;
    }
    ++pos_;  // '>'
    std::string text;
    // The tests run from the longer openings to the shorter: "<" alone would also match end tags,
    // comments and CDATA sections.
    for (;;) {
      if (pos_ >= s_.size()) {
        fail("element " + e.name + " not closed");
        return;
      }
      if (starts("</")) {
        pos_ += 2;
        const std::string end_name = name();
        if (!error_.empty()) return;
        if (end_name != e.name) {
          fail("end tag " + end_name + " does not match " + e.name);
          return;
        }
        skip_space();
        if (!starts(">")) {
          fail("bad end tag");
          return;
        }
        ++pos_;
        // Reached by index, not through a reference kept from earlier, because children appended
        // meanwhile may have moved the vector's storage. In <a>x<b>y</b>z</a>, a gets "xz" and b
        // gets "y".
        doc_.elements[static_cast<std::size_t>(index)].text = text;
        return;
      }
      if (starts("<!--")) {
        comment();
      } else if (starts("<![CDATA[")) {
        const auto end = s_.find("]]>", pos_ + 9);
        if (end == std::string_view::npos) {
          fail("unterminated CDATA section");
          return;
        }
        // CDATA text is taken as it stands, with '&' and '<' as plain characters; 9 is the length
        // of the opening mark.
        text += s_.substr(pos_ + 9, end - pos_ - 9);
        pos_ = end + 3;
      } else if (starts("<?")) {
        processing_instruction();
      } else if (starts("<!")) {
        fail("markup declaration inside an element");
      } else if (starts("<")) {
        element(index);
      } else if (starts("&")) {
        reference(text);
      } else if (starts("]]>")) {
        fail("']]>' in character data");
      } else {
        text += s_[pos_++];
      }
      // Some branches above fail without moving pos_, so without this exit the loop would meet the
      // same bytes for ever.
      if (!error_.empty()) return;
    }
  }

  // A view, not a copy: the caller's text must outlive the reader.
  std::string_view s_;
  std::size_t pos_ = 0;
  std::string error_;
  XmlDocument doc_;
};

}  // namespace xml_detail

// The result holds its own strings, so a temporary string may be passed and the document used
// after it is gone.
inline XmlDocument read_xml(std::string_view document) {
  return xml_detail::Reader(document).run();
}

}  // namespace truv::testing
