// The JSON document: exact numbers, names, groups and units, the title as
// valid JSON text, the skew stop and undefined results, the equilibrium
// check of the spring system, and --set through the program.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "cli/process.hpp"
#include "json_reader.hpp"
#include "support.hpp"
#include "json/json.hpp"
#include "report/quantities.hpp"
#include "run/equilibrium.hpp"
#include "run/truv.hpp"
#include <truv/truv.hpp>

namespace truv {
namespace {

using testing::Json;
using testing::parse_json;
using testing::run_truv;

// A number of the document converted straight to a float.
float as_float(const Json& v) {
  // The expectations record a failure without leaving the function, so a caller still gets a
  // value. A null has empty text, from_chars then leaves f alone, and the result is NaN.
  EXPECT_EQ(v.type, Json::Type::kNumber) << v.text;
  float f = std::numeric_limits<float>::quiet_NaN();
  const auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), f);
  EXPECT_TRUE(ec == std::errc() && end == v.text.data() + v.text.size()) << v.text;
  return f;
}

// Comparing bits tells -0 from +0 and lets identical NaNs agree, neither of which float comparison
// does.
std::uint32_t bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The document's keys are the report's group names with blanks and hyphens turned into
// underscores, so a lookup through this function also checks the naming.
std::string group_key(QuantityGroup g) {
  std::string k(group_name(g));
  for (char& c : k) {
    if (c == ' ' || c == '-') c = '_';
  }
  return k;
}

// The reference deck is calculated and parsed once for the whole suite. The tests share both
// objects and only read them, so they can run in any order.
class ReferenceDocument : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    result_ = calculate_design(testing::reference_deck());
    doc_ = parse_json(json_document(result_));
  }
  static Calculation result_;
  static Json doc_;
};
Calculation ReferenceDocument::result_;
Json ReferenceDocument::doc_;

TEST_F(ReferenceDocument, EveryReportedNumberReadsBackToTheStoredFloat) {
  for (const ReportQuantity& q : report_quantities()) {
    const Json& v = doc_[group_key(q.group)][q.name]["value"];
    // Row 0 marks a single value. Table rows count from 1 in the report and from 0 in the JSON
    // array, hence the step down by one.
    const float f = as_float(q.row == 0 ? v : v[static_cast<std::size_t>(q.row - 1)]);
    EXPECT_EQ(bits(f), bits(q.value(result_))) << q.key() << " written as " << f;
  }
}

TEST_F(ReferenceDocument, WordsTheReportLeavesOutAreCarriedExactly) {
  const Design& d = result_.d;
  struct Word {
    const char* group;
    const char* name;
    Real value;
  } const words[] = {
      {"constants", "HW1", d.comb.HW1},  {"constants", "HW2", d.comb.HW2},
      {"constants", "PI", d.comb.PI},    {"geometry", "LBS1", d.com3.LBS1},
      {"geometry", "LBS2", d.com3.LBS2}, {"geometry", "LBS3", d.com3.LBS3},
      {"geometry", "LBS4", d.com3.LBS4}, {"geometry", "AP", d.com5.AP},
      {"geometry", "APT", d.com5.APT},   {"geometry", "APR", d.com5.APR},
      {"geometry", "HAREF", d.com4.HAREF},
      {"displacement", "SY", result_.system.X[3]},
      {"resultants", "PA1_SPRINGS", result_.system.PA1},
      {"resultants", "PB1_SPRINGS", result_.system.PB1},
      // A few printed words by their block names, beside the table above.
      {"geometry", "LA", d.com3.LA},     {"residual", "RSH", d.comd.RSH},
      {"vertical_pressure", "ALF", d.com9.ALF},
  };
  for (const Word& w : words) {
    EXPECT_EQ(bits(as_float(doc_[w.group][w.name]["value"])), w.value.bits()) << w.name;
  }
  // The worked figures: PA1 691.09 kN before the distribution stage
  // replaced it with 255.7253, SY the fourth unknown of the system.
  EXPECT_NEAR(as_float(doc_["resultants"]["PA1_SPRINGS"]["value"]), 691.09, 0.005);
  EXPECT_NEAR(as_float(doc_["resultants"]["PA1"]["value"]), 255.7253, 0.00005);
  EXPECT_EQ(bits(as_float(doc_["equilibrium"]["solution"][3])), result_.system.X[3].bits());
  // The document nests the matrix by rows, while the system stores it by columns: row 1, column 5
  // is [0][4] here and index 0 + 6 * 4 = 24 there.
  EXPECT_EQ(bits(as_float(doc_["equilibrium"]["matrix"][0][4])), result_.system.A[0 + 6 * 4].bits());
}

TEST_F(ReferenceDocument, GroupsFollowTheReportWithUnitsAndTablesOfNineRows) {
  std::vector<std::string> keys;
  for (const auto& m : doc_.members) keys.push_back(m.first);
  // Compared as a vector, so a group that moves fails just as one that is missing or new does.
  const std::vector<std::string> expected = {
      "format_version", "title", "status", "exit_status", "warnings", "domain_warnings", "input",
      "constants", "geometry",
      "wing_walls", "resultants", "vertical_loads", "heights", "coefficients", "displacement",
      "residual", "horizontal_pressure", "cover_depth", "equivalent_coefficients",
      "vertical_pressure", "zone_widths", "bottom_slab_reaction", "equilibrium"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(doc_["status"].text, "ok");
  EXPECT_TRUE(doc_["warnings"].items.empty());
  EXPECT_EQ(doc_["title"].text, "");  // the fixture's title is all blanks

  // Every deck value, and only those, in "input".
  std::set<std::string> input;
  // The input names go into a set, which leaves their order open; the constants below are compared
  // in order.
  for (const auto& m : doc_["input"].members) input.insert(m.first);
  EXPECT_EQ(input, std::set<std::string>(kDeckNames.begin(), kDeckNames.end()));
  std::vector<std::string> constants;
  for (const auto& m : doc_["constants"].members) constants.push_back(m.first);
  EXPECT_EQ(constants, (std::vector<std::string>{"GS", "GC", "K0", "PHAI", "HW1", "HW2", "PI"}));

  const struct {
    const char* group;
    const char* name;
    const char* unit;
  } units[] = {
      {"input", "SITA", "deg"},          {"constants", "GS", "kN/m3"},
      {"constants", "PHAI", "deg"},      {"geometry", "LA", "m"},
      {"geometry", "AP", "m2"},          {"wing_walls", "MW", "kN m"},
      {"resultants", "PD", "kN"},        {"residual", "EQIVM", "kN/m"},
      {"horizontal_pressure", "Y", "m"}, {"horizontal_pressure", "B1PY", "kN/m2"},
      {"displacement", "SY", "-"},
  };
  for (const auto& u : units) EXPECT_EQ(doc_[u.group][u.name]["unit"].text, u.unit) << u.name;

  // Table rows at H0/8 (i - 1), H0 = 4.
  const Json& y = doc_["horizontal_pressure"]["Y"]["value"];
  // Stops the test here on a wrong count, because the loop below indexes nine rows.
  ASSERT_EQ(y.items.size(), 9u);
  // The step 4 / 8 = 0.5 and its multiples are exact in binary, so no tolerance is needed.
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(as_float(y[i]), 0.5f * static_cast<float>(i));
  for (const auto& [name, column] : doc_["horizontal_pressure"].members) {
    EXPECT_EQ(column["value"].items.size(), 9u) << name;
  }
}

TEST_F(ReferenceDocument, NumbersAreInTheirShortestRoundTripForm) {
  // Each number, read as a float and written again in shortest form, gives
  // back the text it was written in.
  std::function<void(const Json&)> walk = [&](const Json& v) {
    // to_chars without a precision writes the fewest digits that read back to the same float.
    // Digits of a double, such as 0.10000000149011612 for 0.1f, would differ from that text.
    if (v.type == Json::Type::kNumber) {
      char buf[32];
      const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, as_float(v));
      EXPECT_EQ(std::string(buf, end), v.text);
    }
    // Scalars have neither items nor members, so the recursion ends at them.
    for (const Json& i : v.items) walk(i);
    for (const auto& m : v.members) walk(m.second);
  };
  walk(doc_);

  // The shorter of plain and exponent notation is expected: 16777216 stays plain, while 1.0E30f
  // becomes 1e+30. Zero keeps its sign, and NaN and infinities turn into null because JSON has no
  // number for them.
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},           {0.7f, "0.7"},
      {3.14159f, "3.14159"},   {1.0E30f, "1e+30"},
      {-0.0f, "-0"},           {16777216.0f, "16777216"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_internal::number(c.value), c.text) << c.text;
}

TEST(JsonTitle, EveryByteBecomesValidJsonText) {
  const struct {
    const char* name;
    std::string bytes;
    std::string json;
  } cases[] = {
      {"plain", "BOX 1", "\"BOX 1\""},
      {"quote and backslash", "A\"B\\C", "\"A\\\"B\\\\C\""},
      {"control characters", "\x01\t\n\x1f\x7f", "\"\\u0001\\u0009\\u000a\\u001f\\u007f\""},
      {"NUL", std::string("A\0B", 3), "\"A\\u0000B\""},
      {"valid UTF-8", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"Latin-1 byte", "CAF\xc9", "\"CAF\\ufffd\""},
      {"stray continuation", "\x80" "A", "\"\\ufffdA\""},
      {"sequence cut by the title's end", "A\xe2\x82", "\"A\\ufffd\\ufffd\""},
      {"overlong slash", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
      {"overlong three bytes", "\xe0\x80\xaf", "\"\\ufffd\\ufffd\\ufffd\""},
      {"surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"highest code point", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_internal::quoted(c.bytes), c.json) << c.name;
}

TEST(JsonTitle, TrailingBlanksAreTrimmedLeadingOnesKept) {
  Deck k = testing::reference_deck();
  // The tab at the end separates the two kinds of white space: trimming removes the blanks that
  // fill up the title and must stop at the tab.
  const std::string t = "  CULVERT \"7\"\t";
  std::memcpy(k.title.data(), t.data(), t.size());  // the rest stays blank
  const Json doc = parse_json(json_document(calculate_design(k)));
  EXPECT_EQ(doc["title"].text, "  CULVERT \"7\"\t");
}

TEST(JsonSkewStop, InputAndGeometryUpToTheCheckAndNoResults) {
  Deck k = testing::reference_deck();
  // At 30 degrees the check fails with LB already computed, so the geometry group ends at LB and
  // the groups of the later stages must be absent altogether, not present with nulls.
  k.SITA = 30.0f;  // LB = 10 - 3 / tan 30 = 4.8038 < L/2
  const Json doc = parse_json(json_document(calculate_design(k)));
  EXPECT_EQ(doc["status"].text, "skew-check-stop");
  EXPECT_EQ(doc["stop"]["code"].text, "2222");
  // The stop's reason as stored documents have it.
  EXPECT_EQ(doc["stop"]["reason"].text, "the skew angle is too small for the culvert length: L/2 exceeds LB");
  EXPECT_EQ(as_float(doc["input"]["SITA"]["value"]), 30.0f);
  EXPECT_EQ(doc["constants"].members.size(), 7u);
  std::vector<std::string> geometry;
  for (const auto& m : doc["geometry"].members) geometry.push_back(m.first);
  EXPECT_EQ(geometry, (std::vector<std::string>{"B0", "H0", "NX", "NY", "LA", "LB"}));
  EXPECT_NEAR(as_float(doc["geometry"]["LB"]["value"]), 10.0 - 3.0 / std::tan(std::numbers::pi / 6), 1e-4);
  for (const char* absent : {"wing_walls", "resultants", "displacement", "horizontal_pressure",
                             "bottom_slab_reaction", "equilibrium"}) {
    EXPECT_FALSE(doc.has(absent)) << absent;
  }
}

// Each outcome of a calculation says its own word, exit status and reason;
// only the skew stop has "stop", only a refusal "refusal".
TEST(JsonOutcome, EachOutcomeHasItsWordExitStatusAndReason) {
  Deck skew = testing::reference_deck();
  skew.SITA = 30.0f;
  Deck beta0 = testing::reference_deck();
  beta0.BETA = 0.0f;
  // D = 1e6 with MN = -10: the wheel-load levels would never end.
  const Deck refused = std::get<Deck>(read_deck(std::string(
      "'T'\nx\n5 3 10 .5 .5 .5 1e6 60 60 1 1 100 10 1.5 0 -10 4\n")));
  // The four rows pair a status word with its exit status: 0, 1, 2 and 5. The reason is matched by
  // a fragment, so its wording may change around that fragment.
  const struct {
    const char* name;
    Deck deck;
    const char* status;
    int exit_status;
    const char* in_reason;  // nullptr: no reason
    bool stop, refusal;
  } cases[] = {
      {"ok", testing::reference_deck(), "ok", 0, nullptr, false, false},
      {"undefined", beta0, "non-finite", 1, "not a finite number", false, false},
      {"skew stop", skew, "skew-check-stop", 2, "skew angle", true, false},
      {"refused", refused, "refused", 5, "MN", false, true},
  };
  for (const auto& c : cases) {
    const Json doc = parse_json(json_document(calculate_design(c.deck)));
    EXPECT_EQ(doc["format_version"].text, "2") << c.name;
    EXPECT_EQ(doc["status"].text, c.status) << c.name;
    // Numbers keep their written text in Json, so the exit status is compared as a string.
    EXPECT_EQ(doc["exit_status"].text, std::to_string(c.exit_status)) << c.name;
    EXPECT_EQ(doc.has("reason"), c.in_reason != nullptr) << c.name;
    if (c.in_reason != nullptr) {
      EXPECT_NE(doc["reason"].text.find(c.in_reason), std::string::npos) << c.name << ": " << doc["reason"].text;
    }
    EXPECT_EQ(doc.has("stop"), c.stop) << c.name;
    EXPECT_EQ(doc.has("refusal"), c.refusal) << c.name;
    if (c.refusal) {
      EXPECT_EQ(doc["refusal"]["reason"].text, doc["reason"].text) << c.name;
    }
  }
}

// Every null of the document by the name "warnings" gives it.
void collect_nulls(const Json& v, const std::string& name, std::set<std::string>& out) {
  // Builds names that count from 1, as the warnings do. A null in the first row and fifth column
  // of the matrix becomes "equilibrium.matrix(1,5)", and the first row of a table "A0PY(1)".
  if (v.is_null()) out.insert(name);
  for (std::size_t i = 0; i < v.items.size(); ++i) {
    const std::string index = std::to_string(i + 1);
    // Matrix rows: "matrix(i,j)".
    if (!v.items[i].items.empty()) {
      // An element with items of its own is taken for a matrix row, and both indices go into one
      // pair of brackets; recursing on the row itself would give "(1)(5)".
      for (std::size_t j = 0; j < v.items[i].items.size(); ++j) {
        collect_nulls(v.items[i].items[j], name + "(" + index + "," + std::to_string(j + 1) + ")", out);
      }
    } else {
      collect_nulls(v.items[i], name + "(" + index + ")", out);
    }
  }
}

TEST(JsonUndefinedResults, NullsAreNamedInWarningsAndTheStatusSaysSo) {
  Deck k = testing::reference_deck();
  k.BETA = 0.0f;  // the side-wall springs carry nothing: a singular system
  const Json doc = parse_json(json_document(calculate_design(k)));
  EXPECT_EQ(doc["status"].text, "non-finite");
  EXPECT_TRUE(doc["displacement"]["DX"]["value"].is_null());
  EXPECT_NE(doc["warning_text"].text.find("BETA is 0"), std::string::npos);

  // The nulls are gathered from the document itself and then compared with the warnings as sets.
  // That catches a null without a warning as well as a warning without a null.
  std::set<std::string> nulls;
  for (const auto& [group, members] : doc.members) {
    // The equilibrium group holds its arrays directly, without the value and unit wrapper of the
    // other groups, and its names carry the group as a prefix.
    if (group == "equilibrium") {
      for (const auto& [name, v] : members.members) collect_nulls(v, "equilibrium." + name, nulls);
    } else {
      for (const auto& [name, v] : members.members) {
        if (v.has("value")) collect_nulls(v["value"], name, nulls);
      }
    }
  }
  // After the names of the nulls, the reason of the zero coefficient.
  std::set<std::string> warnings;
  for (const Json& w : doc["warnings"].items) warnings.insert(w.text);
  // Asserted, because the next lines read the first element.
  ASSERT_EQ(doc["domain_warnings"].items.size(), 1u);
  EXPECT_EQ(doc["domain_warnings"].items[0]["id"].text, "BETA-not-positive");
  const std::string reason = doc["domain_warnings"].items[0]["reason"].text;
  EXPECT_EQ(doc["warnings"].items.back().text, reason);
  // The reason is a sentence and not the name of a null, so it has to go before the two sets can
  // be equal.
  warnings.erase(reason);
  EXPECT_EQ(warnings, nulls);
  // Two empty sets would be equal as well; these names show that nulls from several stages really
  // turned up.
  for (const char* name : {"DX", "SY", "A0PY(1)", "RSH", "equilibrium.residuals(1)"}) {
    EXPECT_EQ(warnings.count(name), 1u) << name;
  }
}

TEST(EquilibriumCheck, ResidualsOfAHandMadeSystem) {
  SpringSystem s;
  // Takes indices from 1, as on paper, and maps them to storage by columns: a(1, 2) is index 0 + 6
  // * 1 = 6. A swapped layout would put the 3 in row 2 and change the residuals.
  auto a = [&s](int i, int j) -> Real& { return s.A[(i - 1) + 6 * (j - 1)]; };
  for (int i = 1; i <= 6; ++i) a(i, i) = 2.0;
  a(1, 2) = 3.0;  // row 1 is 2 x1 + 3 x2 = 8; stored at index 6
  for (int i = 0; i < 6; ++i) s.X[i] = static_cast<float>(i + 1);
  const float F[] = {8, 4, 6, 8, 10, 13};  // row 6 misses by 2 * 6 - 13 = -1
  for (int i = 0; i < 6; ++i) s.F[i] = F[i];
  s.A[5 + 6 * 4] = 0.25f;  // a(6, 5): row 6 becomes 0.25 * 5 + 12 - 13 = 0.25

  const EquilibriumCheck c = equilibrium_check(s);
  // The products and sums are exact in binary, so the residuals can be compared for equality. Rows
  // 1 to 5 balance, for instance 2 * 1 + 3 * 2 = 8 in the first.
  const double residual[] = {0, 0, 0, 0, 0, 0.25};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<double>(c.residual[i]), residual[i]) << i;
  // The load scale is the largest load, here F(6) = 13, and is shared by all rows; relative_to_row
  // divides by the sum of the row's own terms instead.
  EXPECT_EQ(static_cast<double>(c.load_scale), 13.0);
  EXPECT_EQ(static_cast<double>(c.relative_to_loads[5]), 0.25 / 13.0);
  // |0.25| / (1.25 + 12 + 13)
  EXPECT_DOUBLE_EQ(static_cast<double>(c.relative_to_row[5]), 0.25 / 26.25);
  EXPECT_EQ(static_cast<double>(c.relative_to_row[0]), 0.0);

  // No loads at all: a residual is infinitely large against them, a row
  // without terms has nothing to miss.
  SpringSystem z;
  z.A[0] = 1.0f;
  z.X[0] = 1.0f;
  // Row 1 has residual 1 * 1 - 0 = 1: against a load scale of 0 that is infinite, against its own
  // terms 1 / 1 = 1. Row 2 is 0 over 0 in both measures and must come out as 0, not NaN.
  const EquilibriumCheck cz = equilibrium_check(z);
  EXPECT_TRUE(std::isinf(cz.relative_to_loads[0]));
  EXPECT_EQ(static_cast<double>(cz.relative_to_row[0]), 1.0);
  EXPECT_EQ(static_cast<double>(cz.relative_to_row[1]), 0.0);
  EXPECT_EQ(static_cast<double>(cz.relative_to_loads[1]), 0.0);
}

double worst(const std::array<Ext, 6>& v) {
  double m = 0;
  // fmax passes over a NaN when the other argument is a number, so the result says nothing about
  // NaNs; the case loop below asserts all_finite before it relies on this.
  for (Ext x : v) m = std::fmax(m, static_cast<double>(x));
  return m;
}

TEST(EquilibriumCheck, SpringsBalanceTheLoadsToSinglePrecision) {
  const EquilibriumCheck ref = equilibrium_check(calculate_design(testing::reference_deck()).system);
  EXPECT_LT(worst(ref.relative_to_loads), 1e-6);
  EXPECT_LT(worst(ref.relative_to_row), 1e-6);

  // The cover cases move the slope length D NX across the walls. At 5.5 it is 9.53, past LB = 8.27
  // but short of LA = 11.73; at 8 it is 13.86, past both.
  struct Case {
    const char* name;
    std::function<void(Deck&)> change;
  } const cases[] = {
      {"no cover", [](Deck& k) { k.D = 0.0f; }},
      {"low cover", [](Deck& k) { k.D = 0.2f; }},
      {"cover past the inner end of side B", [](Deck& k) { k.D = 5.5f; }},
      {"cover past both inner ends", [](Deck& k) { k.D = 8.0f; }},
      {"default wing-wall length", [](Deck& k) { k.LW = -1.0f; }},
      {"capped wing-wall length", [](Deck& k) { k.LW = 12.0f; }},
      {"right angle", [](Deck& k) { k.SITA = 90.0f; }},
      {"near the skew limit", [](Deck& k) { k.SITA = 31.0f; }},
      {"wing walls at 40 degrees", [](Deck& k) { k.WSITA = 40.0f; }},
      {"soft bottom, stiff sides", [](Deck& k) { k.BETA0 = 0.2f; k.BETA = 5.0f; }},
      {"no surcharge, no wheel", [](Deck& k) { k.PHL = 0.0f; k.PL = 0.0f; }},
      {"wide and long box", [](Deck& k) { k.B = 10.0f; k.L = 30.0f; }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one change does not carry over into the next.
    Deck k = testing::reference_deck();
    c.change(k);
    const Calculation r = calculate_design(k);
    // Every stage ran and every figure is a number (LW 12 is outside the
    // method, but its figures are there all the same).
    ASSERT_EQ(r.outcome, Outcome::kOk) << c.name;
    ASSERT_TRUE(all_finite(r)) << c.name;
    const EquilibriumCheck e = equilibrium_check(r.system);
    // The bound is ten times wider than for the reference deck, since these cases reach towards
    // the ends of the input range.
    EXPECT_LT(worst(e.relative_to_row), 1e-5) << c.name;
    EXPECT_LT(worst(e.relative_to_loads), 1e-5) << c.name;
  }
}

// ---- Through the program ------------------------------------------------

TEST(JsonProgram, ReferenceDeckGivesTheLibraryDocumentAndStatus0) {
  const std::string deck = testing::read_file(testing::reference_deck_path());
  const auto r = run_truv({"--format", "json", testing::reference_deck_path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The library's document with the run's record as the program keeps it.
  RunInfo run = make_run_info(version(), testing::reference_deck_path(), Constants{},
                              std::getenv("SOURCE_DATE_EPOCH"));
  run.commit = std::string(build_commit());
  // Compares the whole output as text, so member order, spacing and the run's record must match
  // along with the numbers.
  EXPECT_EQ(r.out, json_document(calculate_design(std::get<Deck>(read_deck(deck))), &run));
  EXPECT_EQ(parse_json(r.out)["title"].text, "REFERENCE BOX CULVERT  B=5.0 H=3.0 L=10.0 SKEW 60");
}

TEST(JsonProgram, StopsAndFailuresKeepTheirExitStatuses) {
  Deck skew = testing::reference_deck();
  skew.SITA = 30.0f;
  Deck beta0 = testing::reference_deck();
  beta0.BETA = 0.0f;

  // The deck goes in through standard input here, not by path.
  const auto stop = run_truv({"--format=json"}, deck_text(skew));
  EXPECT_EQ(stop.status, 2);
  EXPECT_EQ(parse_json(stop.out)["status"].text, "skew-check-stop");
  // The stop line goes to standard error, which leaves standard output a complete document that
  // still parses.
  EXPECT_EQ(stop.err, "\nSTOP 2222\n");

  const auto undefined = run_truv({"--format", "json"}, deck_text(beta0));
  EXPECT_EQ(undefined.status, 1);
  EXPECT_EQ(parse_json(undefined.out)["status"].text, "non-finite");
  EXPECT_NE(undefined.err.find("not a finite number"), std::string::npos) << undefined.err;

  // An empty input and a number beyond the float range, whose limit is about 3.4e38, both fail
  // while the deck is read. No document may be written then, not even part of one.
  for (const std::string& bad : {std::string(""), std::string("'T'\nx\n5 3 1e39\n")}) {
    const auto r = run_truv({"--format", "json"}, bad);
    EXPECT_EQ(r.status, 255) << bad;
    EXPECT_EQ(r.out, "") << bad;
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the program name and the input's name.
    EXPECT_EQ(r.err.rfind("truv: standard input:", 0), 0u) << r.err;
  }
}

// Runs the reference deck with one --set pair for each entry. A run that prints nothing makes
// parse_json throw, which fails the calling test.
Json run_json(const std::vector<std::string>& sets) {
  std::vector<std::string> args = {"--format", "json", testing::reference_deck_path()};
  for (const std::string& s : sets) {
    args.push_back("--set");
    args.push_back(s);
  }
  const auto r = run_truv(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return parse_json(r.out);
}

float value(const Json& doc, const char* group, const char* name) {
  return as_float(doc[group][name]["value"]);
}

TEST(SetConstant, FrictionAngleChangesTheActiveThrust) {
  // Full cover over the inner section: PD = KA GS D^2 / 2 B0 with
  // KA = tan^2(45 - PHAI / 2); D = 3, B0 = 6, GS = 19.
  for (const double phai : {30.0, 35.0, 20.0}) {
    // For 30 degrees no option is passed, so that round also checks the built-in value of PHAI.
    const Json doc = run_json(phai == 30.0 ? std::vector<std::string>{}
                                           : std::vector<std::string>{"PHAI=" + std::to_string(phai)});
    const double t = std::tan((45.0 - phai / 2) * std::numbers::pi / 180.0);
    // At 30 degrees t * t is 1/3, which gives 19 * 9 / 2 * 6 / 3 = 171 kN.
    const double pd = t * t * 19.0 * 9.0 / 2.0 * 6.0;
    EXPECT_NEAR(value(doc, "resultants", "PD"), pd, 1e-5 * pd) << phai;
    EXPECT_EQ(value(doc, "constants", "PHAI"), static_cast<float>(phai));
  }
}

TEST(SetConstant, UnitWeightAndAtRestCoefficientScaleTheAtRestResultant) {
  // The full-cover strip of side A: PA2 = K0 GS / 2 H0 LA2 (2 D + H0).
  const struct {
    std::vector<std::string> sets;
    double k0, gs;
  } cases[] = {
      {{}, 0.5, 19.0},
      {{"GS=20"}, 0.5, 20.0},
      {{"GS=20", "K0=0.6"}, 0.6, 20.0},
  };
  for (const auto& c : cases) {
    const Json doc = run_json(c.sets);
    // The length is read from the same document, so the check depends on the two constants and not
    // on the geometry. With LA2 = 6.5359 the defaults give 0.5 * 19 / 2 * 4 * 6.5359 * 10 = 1241.8
    // kN.
    const double la2 = value(doc, "geometry", "LA2");
    const double pa2 = c.k0 * c.gs / 2.0 * 4.0 * la2 * (2.0 * 3.0 + 4.0);
    EXPECT_NEAR(value(doc, "resultants", "PA2"), pa2, 1e-6 * pa2) << c.gs << " " << c.k0;
    EXPECT_EQ(value(doc, "constants", "GS"), static_cast<float>(c.gs));
    EXPECT_EQ(value(doc, "constants", "K0"), static_cast<float>(c.k0));
  }
  // The text report echoes the replaced unit weight.
  const auto text = run_truv({"--set", "GS=20", testing::reference_deck_path()});
  // The search text starts at a line break and spans four columns, so it also shows that the other
  // three constants kept their values.
  EXPECT_NE(text.out.find("\r\n    20.0000   24.5000    0.5000   30.0000"), std::string::npos);
}

TEST(SetConstant, UnknownNamesAndValuesThatAreNotFiniteAreUsageErrors) {
  // Names are matched with their case, and PI is refused although the document lists it among the
  // constants. 1e39 is finite as a double but not as a float, 19x has text left over, and the last
  // entry lacks the equals sign.
  for (const char* bad : {"FOO=1", "gs=19", "PI=3", "GS=nan", "GS=inf", "GS=-Infinity", "GS=",
                          "GS=1e39", "GS=19x", "GS"}) {
    const auto r = run_truv({"--format", "json", "--set", bad, testing::reference_deck_path()});
    EXPECT_EQ(r.status, 64) << bad;
    EXPECT_EQ(r.out, "") << bad;
    EXPECT_NE(r.err.find("--set"), std::string::npos) << bad << ": " << r.err;
  }
}

}  // namespace
}  // namespace truv
