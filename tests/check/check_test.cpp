// `truv check`: reports held against the program, in the library and on
// the command line.
#include <truv/check.hpp>
#include <truv/truv.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/process.hpp"
#include "json/json_reader.hpp"

namespace truv {
namespace {

using testing::parse_json;
using testing::ProcessResult;
using testing::read_file;
using testing::run_truv;
using testing::temp_dir;
using testing::write_file;
using Verdict = ReportCheck::Verdict;

// The golden report of the reference deck, whose figures were checked
// against the worked examples.
std::string golden() { return read_file(std::string(TRUV_SOURCE_DIR) + "/tests/golden/reference.report"); }

// Taking the array by reference makes the compiler hold its length to kDeckValues, so a list of
// another size does not compile.
Deck deck_of(const char* title, const float (&v)[kDeckValues]) {
  Deck d;
  set_title(d, title);
  for (int i = 0; i < kDeckValues; ++i) deck_value(d, i) = v[i];
  return d;
}

// The tests change this deck by 0-based position: 7 is the first 60, turned to 20 for the skew
// stop, and 16 is the last 4, turned to -1 to ask for the default wing-wall length.
constexpr float kReference[kDeckValues] = {5, 3, 10, .5f, .5f, .5f, 3, 60, 60,
                                           1, 1, 100, 10, 1.5f, 1, 1.5f, 4};

// `text` with the first `from` after `after` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to,
                     const std::string& after = "") {
  // `after` moves the start of the search past earlier copies of the same figures. The
  // replacements used in these tests are as long as what they replace, so the columns of the
  // report stay where they were.
  const std::size_t at = text.find(from, after.empty() ? 0 : text.find(after));
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(CheckReport, ReportsOfATableOfDecksAgreeWithThemselves) {
  struct Case {
    const char* name;
    std::vector<float> changes;  // index, value pairs over the reference deck
    const char* marker;          // a text the report shows
    const char* outcome;
    const char* note = "";
  } const cases[] = {
      {"reference", {}, "170.9996", "ok"},
      {"asterisks: a long culvert under a deep cover", {2, 50, 6, 30}, "**********", "ok"},
      {"undefined values: no springs at all", {9, 0, 10, 0}, "NaN", "ok"},
      {"default wing-wall length", {16, -1}, "", "ok"},
      // The default LW = 0.5 - T3 + (H0 - 0.2 - T2) MN = 3.3 x 1.07 = 3.531
      // in single precision is not the float read from "3.5310": the deck
      // is rebuilt with the default it asked for.
      {"default wing-wall length, printed rounded", {15, 1.07f, 16, -1}, "    3.5310", "ok",
       "default wing-wall length"},
      {"skew stop", {7, 20}, "SKEW ANGLE", "skew-check-stop"},
  };
  for (const Case& c : cases) {
    float v[kDeckValues];
    std::memcpy(v, kReference, sizeof v);
    // The list is read in pairs: {2, 50, 6, 30} sets v[2] to 50 and v[6] to 30 and leaves the rest
    // of the reference deck alone. It needs an even number of entries.
    for (std::size_t i = 0; i < c.changes.size(); i += 2) v[static_cast<int>(c.changes[i])] = c.changes[i + 1];
    const Result r = calculate(deck_of(c.name, v));
    std::string text = report(r);
    // For a skew stop the checked text is the report followed by the stop's message, which is a
    // separate text in the library.
    if (r.outcome() == Outcome::kSkewStop) text += std::string(skew_stop_text());
    EXPECT_NE(text.find(c.marker), std::string::npos) << c.name;
    const ReportCheck k = check_report(text, {}, c.name);
    EXPECT_EQ(k.verdict, Verdict::kAgrees) << c.name << ": " << check_text(k, 0);
    EXPECT_EQ(k.outcome, c.outcome) << c.name;
    // A full report has 191 figures to compare. After a skew stop there are no results to hold
    // against the program, so the count is 0.
    EXPECT_EQ(k.fields, k.outcome == std::string("ok") ? 191 : 0) << c.name;
    EXPECT_TRUE(k.differences.empty()) << c.name;
    EXPECT_NE(k.message.find(c.note), std::string::npos) << c.name << ": " << k.message;
  }
  // A refused deck writes no report, only its message.
  const ProcessResult refused =
      run_truv({}, "'R'\n\n5 3 10 .5 .5 .5 1e6 60 60 1 1 100 10 1.5 0 -10 4\n");
  // Asserted first, because the check below only means something if the deck was refused. Both
  // streams are joined there, so it does not matter which one carries the message.
  ASSERT_EQ(refused.status, 5);
  const ReportCheck k = check_report(refused.out + refused.err);
  EXPECT_EQ(k.verdict, Verdict::kAgrees) << check_text(k, 0);
  EXPECT_EQ(k.outcome, "refused");
}

TEST(CheckReport, EveryWayTheProgramWritesTheReportReadsTheSame) {
  const std::string g = golden();
  // The page eject is these four characters, a form feed between a CR and a CR LF. The forms below
  // cut the report here: page 1 is what comes before, and page 2 starts at eject + 4.
  const std::size_t eject = g.find("\r\f\r\n");
  ASSERT_NE(eject, std::string::npos);
  std::string lf;
  for (char c : g) {
    if (c != '\r') lf += c;
  }
  std::string stripped;  // every line without its trailing blanks
  for (std::size_t pos = 0; pos < lf.size();) {
    const std::size_t end = lf.find('\n', pos);
    std::string line = lf.substr(pos, end - pos);
    // On a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased as intended.
    line.erase(line.find_last_not_of(' ') + 1);
    stripped += line + "\n";
    pos = end + 1;
  }
  const struct {
    const char* name;
    std::string text;
  } forms[] = {
      {"as written", g},
      {"LF line ends", lf},
      {"without the page eject", g.substr(0, eject) + g.substr(eject + 4)},
      {"the eject before the heading", g.substr(0, eject) + "\f" + g.substr(eject + 4)},
      {"page 2 first", g.substr(eject + 4) + "\r\n" + g.substr(0, eject)},
      {"trailing blanks taken off", stripped},
      {"with the program's warning after it", g + "truv: warning: something\n"},
  };
  for (const auto& f : forms) {
    const ReportCheck k = check_report(f.text, {}, f.name);
    EXPECT_EQ(k.verdict, Verdict::kAgrees) << f.name << ": " << check_text(k, 0);
    // The count is checked along with the verdict, so a form in which some figures were passed
    // over would not count as agreeing.
    EXPECT_EQ(k.fields, 191) << f.name;
  }
}

TEST(CheckReport, AlteredFiguresAreNamedWithTheirPlace) {
  // old_text is what the report shows and new_text what the program calculates now. The units are
  // new minus old in the last printed digit: 170.9997 against 170.9996 is -1, and 19.5239 against
  // 19.5229 is -10. Asterisks hold no number to subtract, so that case expects no units.
  const struct {
    const char* name;
    std::string text;
    FieldDifference want;
  } cases[] = {
      {"PD one digit up", replaced(golden(), " 170.9996", " 170.9997"),
       {"PD", "resultants", 1, 0, 39, 72, 10, "170.9997", "170.9996", -1, false}},
      {"a pressure-table row", replaced(golden(), "19.5229", "19.5239"),
       {"A0PY(3)", "horizontal pressure", 2, 3, 69, 22, 10, "19.5239", "19.5229", -10, false}},
      {"the second BETA echo as asterisks", replaced(golden(), "    1.0000    1.0000    1.0000", "**********    1.0000    1.0000", "BETAA"),
       {"BETA", "coefficients", 1, 0, 51, 2, 10, "**********", "1.0000", std::nullopt, false}},
      {"EQIVM in its wide field", replaced(golden(), "30.1379", "30.1389"),
       {"EQIVM", "residual", 2, 0, 63, 12, 15, "30.1389", "30.1379", -10, false}},
  };
  for (const auto& c : cases) {
    const ReportCheck k = check_report(c.text, {}, c.name);
    EXPECT_EQ(k.verdict, Verdict::kDiffers) << c.name;
    // One altered result must give exactly one difference, as the program calculates from the
    // inputs and not from the altered figure. It is an assertion because the first element is read
    // next.
    ASSERT_EQ(k.differences.size(), 1u) << c.name << ": " << check_text(k, 0);
    const FieldDifference& d = k.differences[0];
    const FieldDifference& w = c.want;
    EXPECT_EQ(d.quantity, w.quantity) << c.name;
    EXPECT_EQ(d.group, w.group) << c.name;
    EXPECT_EQ(d.page, w.page) << c.name;
    EXPECT_EQ(d.row, w.row) << c.name;
    EXPECT_EQ(d.line, w.line) << c.name;
    EXPECT_EQ(d.column, w.column) << c.name;
    EXPECT_EQ(d.width, w.width) << c.name;
    EXPECT_EQ(d.old_text, w.old_text) << c.name;
    EXPECT_EQ(d.new_text, w.new_text) << c.name;
    EXPECT_EQ(d.units, w.units) << c.name;
    const std::string text = check_text(k, 0);
    // The readable text has to carry the quantity, both figures and the line, not only the
    // structure behind it.
    for (const std::string& part : {w.quantity, w.old_text, w.new_text, "line " + std::to_string(w.line)}) {
      EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << text;
    }
  }
}

TEST(CheckReport, AChangedInputIsCalculatedAgain) {
  // D 3.0 printed as 3.1: the input itself agrees, what follows from it does
  // not (DA1 = D here, so it is 3.1000 now).
  const ReportCheck k = check_report(replaced(golden(), "    3.0000    5.0000", "    3.1000    5.0000"));
  EXPECT_EQ(k.verdict, Verdict::kDiffers);
  // The checks on DA1 sit inside an if and would pass unseen if DA1 were not listed at all; the
  // flag catches that.
  bool da1 = false;
  for (const FieldDifference& d : k.differences) {
    // D is read from the altered report and goes into the new calculation, so it agrees with
    // itself.
    EXPECT_NE(d.quantity, "D");
    if (d.quantity == "DA1") {
      da1 = true;
      EXPECT_EQ(d.old_text, "3.0000");
      EXPECT_EQ(d.new_text, "3.1000");
      // From 3.0000 to 3.1000 is 0.1, which is 1000 units of the fourth decimal.
      EXPECT_EQ(d.units, 1000);
    }
  }
  EXPECT_TRUE(da1) << check_text(k, 0);
  // An input that makes the program stop on the skew check.
  const ReportCheck stop = check_report(replaced(golden(), "    60.0000   60.0000", "    20.0000   60.0000"));
  // The altered report can still be read, but its deck now stops at the skew check while the
  // report shows results. That counts as a difference, not as an unreadable text.
  EXPECT_EQ(stop.verdict, Verdict::kDiffers);
  EXPECT_NE(stop.message.find("stops"), std::string::npos) << stop.message;
}

TEST(CheckReport, TextsThatAreNotReportsAreNamedWhereReadingFailed) {
  const std::string g = golden();
  std::string line_removed = g;
  const std::size_t hb = line_removed.find("     7.0000    5.1547");  // the HA1 value line (30)
  line_removed.erase(hb, line_removed.find('\n', hb) + 1 - hb);
  const struct {
    const char* name;
    std::string text;
    // The place, counted from 1, where reading is expected to fail; `says` is a word the message
    // must contain there.
    long line, column;
    const char* says;
  } cases[] = {
      {"empty", "", 1, 1, "empty"},
      {"an input deck", read_file(testing::reference_deck_path()), 1, 1, "heading"},
      {"a line removed", line_removed, 30, 2, "HA1"},
      {"a label changed", replaced(g, "PD(kN)", "PX(kN)"), 38, 77, "PD(kN)"},
      {"a value that is not one", replaced(g, "  144.5002", "  144.50x2"), 36, 44, "MW"},
      {"a block out of place", replaced(g, "   SUIHEI DOATSU  ", "   ENCHOKU DOATSU "), 60, 4, "SUIHEI"},
      {"page 2 missing", g.substr(0, g.find("\r\f")), 55, 1, "page 2"},
      {"the input printed as asterisks", replaced(g, "  100.0000", "**********"), 15, 1, "PL"},
      {"a different title on page 2", replaced(g, "REFERENCE", "REFERENZE", "\f"), 58, 2, "title"},
  };
  for (const auto& c : cases) {
    const ReportCheck k = check_report(c.text, {}, c.name);
    EXPECT_EQ(k.verdict, Verdict::kUnreadable) << c.name;
    EXPECT_EQ(k.line, c.line) << c.name << ": " << k.message;
    EXPECT_EQ(k.column, c.column) << c.name << ": " << k.message;
    EXPECT_NE(k.message.find(c.says), std::string::npos) << c.name << ": " << k.message;
    // rfind with position 0 looks only at the start of the text, so this requires a prefix such as
    // "a line removed:30:".
    EXPECT_EQ(check_text(k, 0).rfind(std::string(c.name) + ":" + std::to_string(c.line) + ":", 0), 0u)
        << check_text(k, 0);
  }
}

// The input block prints four decimals: a deck given with six is rebuilt a
// little off, its last printed digits differ by one at most.
TEST(CheckReport, SixDecimalInputsAgreeOnlyWithinOneUnit) {
  // Both values lose their last digits in print: 10.000001 is shown as 10.0000 and 1.000001 as
  // 1.0000. The deck rebuilt from the report therefore has the rounded value, and some results
  // move by one in the last digit.
  for (const auto& [index, value] : {std::pair{12, 10.000001f}, std::pair{10, 1.000001f}}) {
    float v[kDeckValues];
    std::memcpy(v, kReference, sizeof v);
    v[index] = value;
    const std::string text = report(calculate(deck_of("SIX DECIMALS", v)));
    const ReportCheck exact = check_report(text);
    EXPECT_EQ(exact.verdict, Verdict::kDiffers) << kDeckNames[index];
    CheckOptions one;
    one.tolerance = 1;
    const ReportCheck within = check_report(text, one);
    EXPECT_EQ(within.verdict, Verdict::kAgrees) << check_text(within, 1);
    EXPECT_GT(within.within_tolerance, 0);
    // Tolerance moves differences to another count but does not hide them: as many are within it
    // as the exact check listed.
    EXPECT_EQ(static_cast<std::size_t>(within.within_tolerance), exact.differences.size());
    EXPECT_NE(check_text(within, 1).find("within --tolerance 1"), std::string::npos);
  }
}

TEST(CheckReport, HW1AndHW2AreTheCallersBecauseTheReportDoesNotPrintThem) {
  Constants k;
  k.HW1 = 1.5f;
  const std::string text = report(calculate(deck_of("HW1", kReference), k));
  // The report gives no sign of the changed HW1, so the check calculates with the built-in value
  // and the figures differ. Passing the same constant in the options brings them together.
  EXPECT_EQ(check_report(text).verdict, Verdict::kDiffers);
  CheckOptions o;
  o.constants.HW1 = 1.5f;
  EXPECT_EQ(check_report(text, o).verdict, Verdict::kAgrees);
}

// The command line: statuses, the text and the JSON form, standard input.
TEST(CheckCommand, StatusesAndFindingsForSeveralReports) {
  const std::string dir = temp_dir();
  const std::string good = dir + "/good.rpt", bad = dir + "/bad.rpt", odd = dir + "/odd.txt";
  write_file(good, golden());
  write_file(bad, replaced(golden(), " 170.9996", " 170.9997"));
  write_file(odd, "hello\n");

  const ProcessResult agree = run_truv({"check", good});
  EXPECT_EQ(agree.status, 0) << agree.err;
  EXPECT_EQ(agree.out, good + ": agrees: 191 fields\n");

  const ProcessResult differ = run_truv({"check", good, bad});
  // One differing report is enough for status 6, even though the other agrees.
  EXPECT_EQ(differ.status, 6);
  EXPECT_NE(differ.out.find(bad + ": differs: 1 of 191 fields"), std::string::npos) << differ.out;

  // The one that cannot be read is named; the others are still checked.
  const ProcessResult all = run_truv({"check", "--jobs", "2", odd, bad, good});
  // An unreadable report outranks a differing one: with all three kinds in one run the status is
  // 255, not 6.
  EXPECT_EQ(all.status, 255);
  EXPECT_NE(all.err.find(odd + ":1:1: not a report of this program"), std::string::npos) << all.err;
  EXPECT_NE(all.out.find(good + ": agrees"), std::string::npos);
  EXPECT_NE(all.out.find(bad + ": differs"), std::string::npos);

  const ProcessResult json = run_truv({"check", "--format", "json", good, bad, odd});
  EXPECT_EQ(json.status, 255);
  const testing::Json doc = parse_json(json.out);
  // The reports are expected in the order of the command line, so 0, 1 and 2 below are good, bad
  // and odd. The size is asserted before they are indexed.
  ASSERT_EQ(doc["reports"].items.size(), 3u);
  EXPECT_EQ(doc["reports"][0]["verdict"].text, "agrees");
  EXPECT_EQ(doc["reports"][0]["fields"].text, "191");
  const testing::Json& d = doc["reports"][1]["differences"][0];
  EXPECT_EQ(d["quantity"].text, "PD");
  EXPECT_EQ(d["old"].text, "170.9997");
  EXPECT_EQ(d["new"].text, "170.9996");
  EXPECT_EQ(d["units"].text, "-1");
  EXPECT_EQ(d["line"].text, "39");
  EXPECT_EQ(doc["reports"][2]["verdict"].text, "unreadable");
  EXPECT_EQ(doc["reports"][2]["line"].text, "1");
  // Only bad.rpt counts here; the unreadable one is not a difference.
  EXPECT_EQ(doc["differ"].text, "1");

  const ProcessResult missing = run_truv({"check", dir, dir + "/none.rpt", good});
  EXPECT_EQ(missing.status, 255);
  EXPECT_NE(missing.err.find(dir + ": is a folder"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find(dir + "/none.rpt: cannot be opened"), std::string::npos) << missing.err;
  // A folder and a missing file come before the good report, and neither keeps it from being
  // checked.
  EXPECT_NE(missing.out.find(good + ": agrees"), std::string::npos);

  const ProcessResult piped = run_truv({"check", "-"}, golden());
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, "standard input: agrees: 191 fields\n");
  std::filesystem::remove_all(dir);
}

TEST(CheckCommand, HelpAndWrongCommandLines) {
  const ProcessResult help = run_truv({"check", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: truv check"), std::string::npos);
  // The blank after each number matters: without it "  6" would also be found in "  64".
  for (const char* status : {"  0 ", "  6 ", "  64 ", "  255 "}) {
    EXPECT_NE(help.out.find(status), std::string::npos) << status;
  }
  const struct {
    std::vector<std::string> args;
    const char* says;
  } wrong[] = {
      {{"check"}, "no report"},
      {{"check", "--tolerance", "-1", "x"}, "--tolerance"},
      {{"check", "--set", "GS=18", "x"}, "constants row"},
      {{"check", "--format", "csv", "x"}, "csv"},
      {{"check", "--bogus", "x"}, "--bogus"},
      {{"check", "-", "-"}, "only once"},
  };
  for (const auto& w : wrong) {
    const ProcessResult r = run_truv(w.args);
    // Wrong arguments give 64, apart from the 255 of a report that cannot be read, so a script can
    // tell the two cases from each other.
    EXPECT_EQ(r.status, 64) << w.says;
    EXPECT_NE(r.err.find(w.says), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace truv
