#include <truv/check.hpp>
#include <truv/status.hpp>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <truv/deck.hpp>

#include "check/layout.hpp"
#include "deck/number.hpp"
#include "core/fields.hpp"
#include "report/report.hpp"
#include "report/warning.hpp"
#include "run/truv.hpp"

namespace truv {
namespace {

using check_internal::FieldInfo;
using check_internal::Layout;
using check_internal::Slot;
using check_internal::TemplateLine;

constexpr std::string_view kHeading = "**  SKEW CULVERT NO SEKKEI ( TRUV )  **";
constexpr std::string_view kSkewLine = "# SKEW ANGLE GA CHIISAI(SIDPRES)";

// One line of the checked text: its characters without the line end and a
// page eject before it, and where it stands.
struct Line {
  std::string text;
  long number = 0;  // 1-based
  long shift = 0;   // characters taken off its start (a page eject)
};

std::string_view trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string_view rtrim(std::string_view s) {
  const std::size_t b = s.find_last_not_of(" \t");
  return b == std::string_view::npos ? std::string_view{} : s.substr(0, b + 1);
}

// Lines end in LF or CR LF; a page eject (CR and FF, on a line of its own or
// before the next line's text) is taken off.
std::vector<Line> split_lines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<Line> lines;
  std::size_t pos = 0;
  long number = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view s = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    while (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    const std::size_t lead = s.find_first_not_of("\r\f");
    const bool eject = lead != 0 && s.substr(0, lead == std::string_view::npos ? s.size() : lead)
                                            .find('\f') != std::string_view::npos;
    if (eject) {
      if (lead == std::string_view::npos) continue;  // the eject line itself
      s.remove_prefix(lead);
    }
    lines.push_back({std::string(s), number, eject ? static_cast<long>(lead) : 0});
  }
  return lines;
}

bool blank(const Line& l) { return rtrim(l.text).empty(); }

struct Failure {
  long line = 0, column = 0;
  std::string message;
  bool layout = true;  // the text is not laid out as a report
};

ReportCheck unreadable(std::string source, const Failure& f) {
  ReportCheck r;
  r.verdict = ReportCheck::Verdict::kUnreadable;
  r.source = std::move(source);
  r.line = f.line;
  r.column = f.column;
  r.message = f.message;
  return r;
}

std::string shown(std::string_view s) {
  std::string t(rtrim(s));
  if (t.size() > 48) t = t.substr(0, 45) + "...";
  return "'" + t + "'";
}

// What the writer prints at column `c` of a line and what stands there.
std::string layout_difference(const std::string& want, const std::string& have, std::size_t c) {
  if (trim(want).empty()) return "expected a blank line";
  auto word = [](const std::string& s, std::size_t at) {
    if (at >= s.size() || s[at] == ' ') return std::string();
    std::size_t a = at, b = at;
    while (a > 0 && s[a - 1] != ' ') --a;
    while (b < s.size() && s[b] != ' ') ++b;
    return s.substr(a, b - a);
  };
  const std::string w = word(want, c), h = word(have, c);
  return "expected " + (w.empty() ? std::string("a blank") : "'" + w + "'") + ", not " +
         (h.empty() ? std::string("a blank") : shown(h)) + " (the line should read " + shown(want) + ")";
}

// A field's text read: a number with its decimals, or text (asterisks, an
// undefined value).
struct Printed {
  std::string text;  // without blanks
  bool number = false;
  long long scaled = 0;  // the digits as an integer
  int decimals = 0;
  float value = 0;
};

bool read_printed(std::string_view field, Printed& out) {
  const std::string_view t = trim(field);
  if (t.empty() || t.find(' ') != std::string_view::npos) return false;
  out.text = std::string(t);
  if (t.find_first_not_of('*') == std::string_view::npos) return true;
  std::string lower;
  for (char ch : t) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  for (std::string_view word : {"nan", "-nan", "+nan", "inf", "-inf", "+inf", "infinity",
                                "-infinity", "+infinity"}) {
    if (lower == word) return true;
  }
  const std::size_t dot = t.find('.');
  const std::size_t digits_start = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (dot == std::string_view::npos || t.size() - digits_start < 2 || t.size() > 19) return false;
  long long scaled = 0;
  for (std::size_t i = digits_start; i < t.size(); ++i) {
    if (i == dot) continue;
    if (t[i] < '0' || t[i] > '9') return false;
    scaled = scaled * 10 + (t[i] - '0');
  }
  if (read_number(t, out.value) != NumberStatus::kOk) return false;
  out.number = true;
  out.decimals = static_cast<int>(t.size() - dot - 1);
  out.scaled = t[0] == '-' ? -scaled : scaled;
  return true;
}

std::string column_text(const std::string& line, const Slot& s) {
  std::string t = line.size() > static_cast<std::size_t>(s.start)
                      ? line.substr(static_cast<std::size_t>(s.start), static_cast<std::size_t>(s.width))
                      : std::string();
  t.resize(static_cast<std::size_t>(s.width), ' ');
  return t;
}

// The report as read: each field's text, the title and where each stands.
struct Read {
  std::vector<Printed> fields;
  std::vector<const Line*> where;  // the line of each field
  std::vector<int> page;           // 1 or 2
  std::string titles[2];
  const Line* title_line[2] = {nullptr, nullptr};
};

// Matches one page against its template from the line `at` on.
bool read_page(const std::vector<Line>& lines, std::size_t& at, int p, const Layout& layout,
               Read& read, Failure& f) {
  const std::vector<TemplateLine>& page = layout.pages[p];
  for (const TemplateLine& t : page) {
    if (at >= lines.size()) {
      const long last = lines.empty() ? 1 : lines.back().number + 1;
      f = {last, 1, "the report ends early: expected " + shown(t.text)};
      return false;
    }
    const Line& l = lines[at++];
    const std::string& s = l.text;
    if (t.title) {
      const std::string title = s.size() > 1 ? s.substr(1) : std::string();
      if ((!s.empty() && s[0] != ' ') || rtrim(title).size() > std::tuple_size_v<Title>) {
        f = {l.number, l.shift + 1, "expected the title line (a blank and up to 80 characters)"};
        return false;
      }
      read.titles[p] = std::string(rtrim(title));
      read.title_line[p] = &l;
      continue;
    }
    // The fixed text: every column outside the fields as the writer prints
    // it; blanks after the end of a line are not needed.
    std::vector<bool> in_field(std::max(s.size(), t.text.size()), false);
    for (const Slot& slot : t.slots) {
      for (int c = slot.start; c < slot.start + slot.width; ++c) in_field[c] = true;
    }
    for (std::size_t c = 0; c < in_field.size(); ++c) {
      if (in_field[c]) continue;
      const char want = c < t.text.size() ? t.text[c] : ' ';
      const char have = c < s.size() ? s[c] : ' ';
      if (want != have) {
        f = {l.number, l.shift + static_cast<long>(c) + 1, layout_difference(t.text, s, c)};
        return false;
      }
    }
    for (const Slot& slot : t.slots) {
      const std::string field = column_text(s, slot);
      Printed v;
      if (!read_printed(field, v)) {
        const std::size_t first = field.find_first_not_of(' ');
        const FieldInfo& info = layout.fields[static_cast<std::size_t>(slot.field)];
        f = {l.number, l.shift + slot.start + 1 + static_cast<long>(first == std::string::npos ? 0 : first),
             first == std::string::npos
                 ? "the value of " + info.key + " is missing"
                 : "the value of " + info.key + ", '" + std::string(trim(field)) + "', cannot be read",
             false};
        return false;
      }
      read.fields[static_cast<std::size_t>(slot.field)] = std::move(v);
      read.where[static_cast<std::size_t>(slot.field)] = &l;
      read.page[static_cast<std::size_t>(slot.field)] = p + 1;
    }
  }
  return true;
}

// What the program writes instead of a report: the skew stop (its two lines
// on standard output, the stop line on standard error) or, for a refused
// deck, only its message on standard error.  Lines of the program's own
// messages ("truv: ...") may stand among them when both were captured.
bool stop_text(const std::vector<Line>& lines, ReportCheck& r) {
  std::vector<std::string_view> rest;
  bool refusal = false;
  for (const Line& l : lines) {
    const std::string_view s = trim(rtrim(l.text));
    if (s.empty()) continue;
    if (s.substr(0, 6) == "truv: ") {
      refusal = refusal || s.find("refused") != std::string_view::npos;
      continue;
    }
    rest.push_back(s);
  }
  const bool skew = (rest.size() == 1 || (rest.size() == 2 && rest[1] == "STOP 2222")) &&
                    rest[0] == kSkewLine;
  if (!skew && !(rest.empty() && refusal)) return false;
  r.verdict = ReportCheck::Verdict::kAgrees;
  r.outcome = outcome_word(skew ? Outcome::kSkewStop : Outcome::kRefused);
  return true;
}

long long power_of_ten(int n) {
  long long p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Every numeric field of the report against the one the program prints for
// `c`; fills the count, the differences and the verdict of `r`.
void compare(const Calculation& c, const Read& read, const Layout& layout, int tolerance,
             ReportCheck& r) {
  std::vector<std::string> fresh[2];
  check_internal::split_pages(SS(c), fresh);
  r.fields = 0;
  r.within_tolerance = 0;
  r.differences.clear();
  bool differs = false;
  for (int p = 0; p < 2; ++p) {
    for (std::size_t i = 0; i < layout.pages[p].size(); ++i) {
      for (const Slot& slot : layout.pages[p][i].slots) {
        const std::size_t k = static_cast<std::size_t>(slot.field);
        const Printed& old = read.fields[k];
        const std::string field = column_text(fresh[p][i], slot);
        Printed now;
        if (!read_printed(field, now)) now.text = std::string(trim(field));
        ++r.fields;
        if (old.text == now.text) continue;
        const FieldInfo& info = layout.fields[k];
        FieldDifference d;
        d.quantity = info.key;
        d.group = info.group;
        d.page = read.page[k];
        d.row = info.row;
        d.line = read.where[k]->number;
        d.column = read.where[k]->shift + slot.start + 1;
        d.width = slot.width;
        d.old_text = old.text;
        d.new_text = now.text;
        if (old.number && now.number) {
          const int dec = std::max(old.decimals, now.decimals);
          d.units = now.scaled * power_of_ten(dec - now.decimals) -
                    old.scaled * power_of_ten(dec - old.decimals);
        }
        d.within_tolerance = d.units && tolerance > 0 && std::llabs(*d.units) <= tolerance;
        if (d.within_tolerance) {
          ++r.within_tolerance;
        } else {
          differs = true;
        }
        r.differences.push_back(std::move(d));
      }
    }
  }
  r.verdict = differs ? ReportCheck::Verdict::kDiffers : ReportCheck::Verdict::kAgrees;
}

}  // namespace

ReportCheck check_report(std::string_view text, const CheckOptions& options, std::string source) {
  const Layout& layout = check_internal::report_layout();
  const std::size_t n = layout.fields.size();
  const std::vector<Line> lines = split_lines(text);
  std::size_t at = 0;
  auto skip_blank = [&] {
    while (at < lines.size() && blank(lines[at])) ++at;
  };
  skip_blank();
  if (at == lines.size()) {
    return unreadable(source, {1, 1, "not a report of this program: the text is empty"});
  }
  bool has_heading = false;
  for (const Line& l : lines) has_heading = has_heading || rtrim(l.text) == kHeading;
  if (!has_heading) {
    ReportCheck r;
    r.source = source;
    if (stop_text(lines, r)) return r;
    return unreadable(source, {lines[at].number, lines[at].shift + 1,
                               "not a report of this program: expected its heading '" +
                                   std::string(kHeading) + "'"});
  }

  Read read;
  read.fields.resize(n);
  read.where.resize(n, nullptr);
  read.page.resize(n, 0);
  bool done[2] = {false, false};
  Failure f;
  for (int k = 0; k < 2; ++k) {
    skip_blank();
    if (at >= lines.size()) {
      return unreadable(source, {lines.back().number + 1, 1,
                                 "not a report of this program: page " +
                                     std::to_string(done[0] ? 2 : 1) + " is missing"});
    }
    const Line& l = lines[at];
    if (rtrim(l.text) != kHeading) {
      return unreadable(source, {l.number, l.shift + 1,
                                 "not a report of this program: expected the heading of a page, '" +
                                     std::string(kHeading) + "'"});
    }
    // Either page may come first: the line after the title names it.
    int p = done[0] ? 1 : 0;
    for (int q = 0; q < 2; ++q) {
      if (!done[q] && at + 4 < lines.size() &&
          rtrim(lines[at + 4].text) == rtrim(layout.pages[q][4].text)) {
        p = q;
      }
    }
    if (!read_page(lines, at, p, layout, read, f)) {
      if (f.layout) f.message = "not a report of this program: " + f.message;
      return unreadable(source, f);
    }
    done[p] = true;
  }
  // Nothing may follow but blank lines and the program's own messages.
  for (; at < lines.size(); ++at) {
    const std::string_view s = rtrim(lines[at].text);
    if (!s.empty() && s.substr(0, 6) != "truv: ") {
      return unreadable(source, {lines[at].number, lines[at].shift + 1,
                                 "not a report of this program: text after the end of the report"});
    }
  }
  if (read.titles[0] != read.titles[1]) {
    return unreadable(source, {read.title_line[1]->number, read.title_line[1]->shift + 2,
                               "the title on page 2 is not the title on page 1"});
  }

  // The deck and the constants as the report prints them.
  Deck deck;
  set_title(deck, read.titles[0]);
  Constants constants = options.constants;
  for (std::size_t k = 0; k < n; ++k) {
    const FieldInfo& info = layout.fields[k];
    if (!info.input) continue;
    const Printed& v = read.fields[k];
    if (!v.number) {
      const Line& l = *read.where[k];
      return unreadable(source, {l.number, l.shift + 1,
                                 "the input value " + info.key + " is printed as '" + v.text +
                                     "': the deck cannot be rebuilt from the report"});
    }
    bool is_deck = false;
    for (int i = 0; i < kDeckValues; ++i) {
      if (info.name == kDeckNames[static_cast<std::size_t>(i)]) {
        deck_value(deck, i) = v.value;
        is_deck = true;
      }
    }
    if (!is_deck) constants.*(find_constant(info.name)->member) = v.value;
  }

  ReportCheck r;
  r.source = std::move(source);
  r.outcome = outcome_word(Outcome::kOk);
  Calculation c = calculate_design(deck, constants);
  if (c.outcome != Outcome::kOk) {
    r.verdict = ReportCheck::Verdict::kDiffers;
    r.message = (c.outcome == Outcome::kSkewStop ? "the program stops for this deck: "
                                                 : "the program refuses this deck: ") +
                stop_reason(c);
    return r;
  }
  compare(c, read, layout, options.tolerance, r);
  if (r.verdict == ReportCheck::Verdict::kDiffers) {
    // The report prints the wing-wall length as finally set: a deck that
    // asked for the default length (a negative LW) prints it rounded.  When
    // the default rounds to the printed length, the deck may have been that.
    Deck asked = deck;
    asked.LW = -1.0f;
    const Calculation d = calculate_design(asked, constants);
    if (d.outcome == Outcome::kOk && field_f(d.d.com3.LW.f(), 10, 4) == field_f(deck.LW, 10, 4)) {
      ReportCheck with_default = r;
      compare(d, read, layout, options.tolerance, with_default);
      if (with_default.differences.size() < r.differences.size()) {
        r = std::move(with_default);
        r.message = "rebuilt with the default wing-wall length (LW negative)";
      }
    }
  }
  return r;
}

ReportCheck check_report_file(const std::string& path, const CheckOptions& options) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    return unreadable(path, {0, 0, "is a folder, not a report (name its files)"});
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return unreadable(path, {0, 0, std::string("cannot be opened: ") + std::strerror(errno)});
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return unreadable(path, {0, 0, "cannot be read"});
  return check_report(s.str(), options, path);
}

}  // namespace truv
