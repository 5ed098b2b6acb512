// The drawing of a calculated culvert: a well-formed, self-contained SVG
// sheet with the plan to scale, the pressure diagrams and readable axes, for
// the reference deck and for decks at the corners of the input space.
#include "drawing/svg.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run/truv.hpp"
#include "tests/support.hpp"
#include "tests/svg/xml_reader.hpp"

namespace truv {
namespace {

using testing::XmlDocument;
using testing::XmlElement;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kPoints[] = {"A0", "A01", "A11", "A1", "B0", "B11", "B1"};

bool file_exists(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// A file of this test process alone: other runs may share the folder.
std::string temp_path(const std::string& name) {
  return ::testing::TempDir() + "truv-" + std::to_string(::getpid()) + "-" + name;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// xmllint's verdict where it is installed; true (no objection) elsewhere.
bool xmllint_accepts(const std::string& svg, const std::string& name) {
  if (!file_exists("/usr/bin/xmllint")) return true;
  const std::string path = temp_path(name + ".svg");
  write_file(path, svg);
  const std::string cmd = "/usr/bin/xmllint --noout '" + path + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

// The coordinates of an element that must lie on the sheet, as (value, axis)
// pairs: axis 0 across the sheet (0..420), 1 down it (0..297).
const char* const kCoordinateX[] = {"x", "x1", "x2", "cx"};
const char* const kCoordinateY[] = {"y", "y1", "y2", "cy"};
const char* const kLengths[] = {"width", "height", "r", "stroke-width", "font-size"};

// A number as the drawing must write it: fixed point, two decimals.
bool fixed_number(const std::string& s, double& out) {
  static const std::regex kFixed("-?[0-9]+\\.[0-9]{2}");
  if (!std::regex_match(s, kFixed)) return false;
  out = std::strtod(s.c_str(), nullptr);
  return std::isfinite(out);
}

// Every fault of the sheet's geometry found in a drawing: numbers that are
// not finite or not in fixed notation, and points off the view box.
std::vector<std::string> geometry_faults(const XmlDocument& doc) {
  std::vector<std::string> faults;
  auto on_sheet = [&](const XmlElement& e, double v, int axis, const std::string& what) {
    const double limit = axis == 0 ? 420.0 : 297.0;
    if (v < -1e-9 || v > limit + 1e-9) {
      faults.push_back(e.name + " " + what + " = " + std::to_string(v) + " is off the sheet");
    }
  };
  for (const XmlElement& e : doc.elements) {
    if (e.name == "svg") continue;
    for (const auto& [key, value] : e.attributes) {
      std::string lower = value;
      std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
      if (std::regex_search(lower, std::regex("(^|[^a-z])(nan|inf)"))) {
        faults.push_back(e.name + " " + key + " holds '" + value + "'");
      }
    }
    double xs[2] = {0, 0};
    for (int axis = 0; axis < 2; ++axis) {
      for (const char* key : axis == 0 ? kCoordinateX : kCoordinateY) {
        const std::string* v = e.attribute(key);
        if (!v) continue;
        double d = 0;
        if (!fixed_number(*v, d)) {
          faults.push_back(e.name + " " + key + " = '" + *v + "' is not a fixed-point number");
          continue;
        }
        on_sheet(e, d, axis, key);
        if (std::strcmp(key, "x") == 0 || std::strcmp(key, "cx") == 0) xs[0] = d;
        if (std::strcmp(key, "y") == 0 || std::strcmp(key, "cy") == 0) xs[1] = d;
      }
    }
    for (const char* key : kLengths) {
      const std::string* v = e.attribute(key);
      if (!v) continue;
      double d = 0;
      if (!fixed_number(*v, d) || d < 0) {
        faults.push_back(e.name + " " + key + " = '" + *v + "' is not a length");
        continue;
      }
      if (std::strcmp(key, "width") == 0) on_sheet(e, xs[0] + d, 0, "x + width");
      if (std::strcmp(key, "height") == 0) on_sheet(e, xs[1] + d, 1, "y + height");
      if (std::strcmp(key, "r") == 0) {
        on_sheet(e, xs[0] - d, 0, "cx - r");
        on_sheet(e, xs[0] + d, 0, "cx + r");
        on_sheet(e, xs[1] - d, 1, "cy - r");
        on_sheet(e, xs[1] + d, 1, "cy + r");
      }
    }
    if (const std::string* pts = e.attribute("points")) {
      std::stringstream in(*pts);
      std::string pair;
      while (in >> pair) {
        const auto comma = pair.find(',');
        double x = 0, y = 0;
        if (comma == std::string::npos || !fixed_number(pair.substr(0, comma), x) ||
            !fixed_number(pair.substr(comma + 1), y)) {
          faults.push_back(e.name + " point '" + pair + "' is not a fixed-point pair");
          continue;
        }
        on_sheet(e, x, 0, "point x");
        on_sheet(e, y, 1, "point y");
      }
    }
  }
  return faults;
}

// All text inside the element with the given id, one entry per element.
std::vector<std::string> texts_inside(const XmlDocument& doc, const std::string& id) {
  std::vector<std::string> out;
  const int group = doc.find_id(id);
  for (std::size_t i = 0; i < doc.elements.size(); ++i) {
    if (doc.elements[i].name == "text" && doc.inside(static_cast<int>(i), group)) {
      out.push_back(doc.elements[i].text);
    }
  }
  return out;
}

bool any_text_contains(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// A label may stand alone or joined with coinciding ones ("A0/A01").
bool has_label(const std::vector<std::string>& texts, const std::string& name) {
  for (const std::string& t : texts) {
    std::stringstream in(t);
    std::string token;
    while (std::getline(in, token, '/')) {
      if (token == name) return true;
    }
  }
  return false;
}

Calculation reference_result() { return calculate_design(testing::reference_deck()); }

// ---------------------------------------------------------------- corners

struct Corner {
  const char* name;
  std::function<void(Deck&)> change;
};

void PrintTo(const Corner& corner, std::ostream* os) { *os << corner.name; }

class DrawingOfDeck : public ::testing::TestWithParam<Corner> {};

TEST_P(DrawingOfDeck, IsWellFormedCompleteAndOnTheSheet) {
  Deck deck = testing::reference_deck();
  GetParam().change(deck);
  const Calculation result = calculate_design(deck);
  ASSERT_EQ(result.outcome, Outcome::kOk);
  const std::string svg = culvert_svg(result);

  const XmlDocument doc = testing::read_xml(svg);
  ASSERT_TRUE(doc.ok) << doc.error;
  EXPECT_TRUE(xmllint_accepts(svg, GetParam().name));

  ASSERT_FALSE(doc.elements.empty());
  const XmlElement& root = doc.elements[0];
  EXPECT_EQ(root.name, "svg");
  ASSERT_TRUE(root.attribute("viewBox"));
  EXPECT_EQ(*root.attribute("viewBox"), "0 0 420 297");
  EXPECT_EQ(*root.attribute("width"), "420mm");
  EXPECT_EQ(*root.attribute("height"), "297mm");

  for (const char* id :
       {"title-block", "plan", "main-data", "horizontal-pressure", "vertical-pressure",
        "vertical-pressure-side-A", "vertical-pressure-side-B"}) {
    EXPECT_GE(doc.find_id(id), 0) << "no group " << id;
  }
  const std::vector<std::string> plan = texts_inside(doc, "plan");
  for (const char* p : kPoints) {
    EXPECT_GE(doc.find_id(std::string("horizontal-pressure-") + p), 0) << p;
    EXPECT_TRUE(has_label(plan, p)) << "plan has no label " << p;
  }
  const std::vector<std::string> faults = geometry_faults(doc);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();

  // Nothing outside the file is referred to, and nothing runs.
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("href"), std::string::npos);
  EXPECT_EQ(svg.find("url("), std::string::npos);
  EXPECT_EQ(svg.find("@import"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, DrawingOfDeck,
    ::testing::Values(Corner{"reference", [](Deck&) {}},
                      Corner{"square_box", [](Deck& k) { k.SITA = 90.0f; }},
                      // B0 = 6 and L = 10: the skew check stops at 30 degrees, passes at 31.
                      Corner{"just_above_the_skew_stop", [](Deck& k) { k.SITA = 31.0f; }},
                      Corner{"no_cover", [](Deck& k) { k.D = 0.0f; }},
                      Corner{"deep_cover", [](Deck& k) { k.D = 20.0f; }},
                      Corner{"no_wing_walls", [](Deck& k) { k.LW = 0.0f; }},
                      Corner{"square_wing_walls", [](Deck& k) { k.WSITA = 90.0f; }},
                      Corner{"long_wing_walls", [](Deck& k) { k.LW = 12.0f; }},
                      Corner{"small_box",
                             [](Deck& k) {
                               k.B = 0.5f, k.H = 0.4f, k.L = 1.0f, k.T1 = k.T2 = k.T3 = 0.05f,
                               k.D = 0.1f;
                             }},
                      Corner{"large_box", [](Deck& k) { k.B = 40.0f, k.H = 25.0f, k.L = 200.0f; }},
                      Corner{"no_side_wall_springs", [](Deck& k) { k.BETA = 0.0f; }}),
    [](const ::testing::TestParamInfo<Corner>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the plan to scale

// The section-point markers of the plan, sorted along each wall: the
// reference deck's LA 11.7321, LB 8.2679 and B0 6.0 at the printed scale.
TEST(CulvertPlan, SectionPointsStandAtTheirDistancesToScale) {
  const std::string svg = culvert_svg(reference_result());
  const XmlDocument doc = testing::read_xml(svg);
  ASSERT_TRUE(doc.ok) << doc.error;
  const int plan = doc.find_id("plan");
  ASSERT_GE(plan, 0);

  double scale = 0;
  for (const std::string& t : texts_inside(doc, "plan")) {
    if (t.rfind("scale 1:", 0) == 0) scale = std::strtod(t.c_str() + 8, nullptr);
  }
  ASSERT_GT(scale, 0) << "the plan states no scale";
  const double mm_per_m = 1000.0 / scale;

  std::vector<std::pair<double, double>> marks;
  for (std::size_t i = 0; i < doc.elements.size(); ++i) {
    const XmlElement& e = doc.elements[i];
    const std::string* cls = e.attribute("class");
    if (e.name == "circle" && cls && *cls == "ptm" && doc.inside(static_cast<int>(i), plan)) {
      marks.push_back({std::strtod(e.attribute("cx")->c_str(), nullptr),
                       std::strtod(e.attribute("cy")->c_str(), nullptr)});
    }
  }
  ASSERT_EQ(marks.size(), 7u);
  // Side A is the lower wall line on the sheet (y runs up from it).
  const double y_a = std::max_element(marks.begin(), marks.end(), [](auto& a, auto& b) {
                       return a.second < b.second;
                     })->second;
  std::vector<double> a, b;
  double y_b = 0;
  for (const auto& [x, y] : marks) {
    if (std::fabs(y - y_a) < 0.01) {
      a.push_back(x);
    } else {
      b.push_back(x);
      y_b = y;
    }
  }
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), 3u);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  const double tol = 0.02;                                   // two decimals of a millimetre
  EXPECT_NEAR(a[3] - a[0], 11.7321 * mm_per_m, tol);         // A1 to A0: LA
  EXPECT_NEAR(b[2] - b[0], 8.2679 * mm_per_m, tol);          // B1 to B0: LB
  EXPECT_NEAR(a[0], b[0], tol);                              // A1 and B1 at x = 0
  EXPECT_NEAR(y_a - y_b, 6.0 * mm_per_m, tol);               // B0 across
  EXPECT_NEAR(a[3] - a[2], 2.0 * mm_per_m, tol);             // A01 is LB11 from A0
  EXPECT_NEAR(b[2] - b[1], 2.0 * mm_per_m, tol);             // B11 is LB11 from B0
  EXPECT_NEAR(a[1] - a[0], (8.2679 - 2.0) * mm_per_m, tol);  // A11 at LB - LB11
}

// ---------------------------------------------------------------- figures

// The reference deck's results as the drawing writes them.
TEST(CulvertDrawingFigures, ReferenceValuesAreWrittenBesideTheirDiagrams) {
  const std::string svg = culvert_svg(reference_result());
  const XmlDocument doc = testing::read_xml(svg);
  ASSERT_TRUE(doc.ok) << doc.error;
  const auto a1 = texts_inside(doc, "horizontal-pressure-A1");
  EXPECT_TRUE(any_text_contains(a1, "KEA1 = 0.6730"));
  EXPECT_TRUE(any_text_contains(a1, "81.62"));  // bottom row
  EXPECT_TRUE(any_text_contains(a1, "34.46"));  // top row
  EXPECT_TRUE(any_text_contains(texts_inside(doc, "horizontal-pressure-B11"), "KEB11 = 0.8112"));
  const auto side_a = texts_inside(doc, "vertical-pressure-side-A");
  EXPECT_TRUE(any_text_contains(side_a, "89.19"));  // QA1
  EXPECT_TRUE(any_text_contains(side_a, "51.57"));  // QA0
  const auto side_b = texts_inside(doc, "vertical-pressure-side-B");
  EXPECT_TRUE(any_text_contains(side_b, "108.49"));  // QB1
  const auto plan = texts_inside(doc, "plan");
  EXPECT_TRUE(any_text_contains(plan, "LA = 11.732"));
  EXPECT_TRUE(any_text_contains(plan, "LB = 8.268"));
  EXPECT_TRUE(any_text_contains(plan, "LA1 = 5.196"));
  EXPECT_TRUE(any_text_contains(plan, "LB11 = 2.000"));
  EXPECT_TRUE(any_text_contains(plan, "SITA = 60.00"));
  EXPECT_TRUE(any_text_contains(plan, "LW = 4.000"));
}

// A value that is not a finite number leaves a marked gap and a note, and
// the coordinates stay finite.
TEST(CulvertDrawingFigures, NonFiniteValuesLeaveANotedGap) {
  Calculation r = reference_result();
  r.d.comc.A0PY[4] = static_cast<float>(kNaN);
  for (Real& x : r.d.comc.B1PY) x = static_cast<float>(kNaN);
  r.d.comc.A11PY[8] = std::numeric_limits<float>::infinity();
  r.d.comc.QA0 = static_cast<float>(kNaN);
  r.d.comc.PV11B = -std::numeric_limits<float>::infinity();
  r.d.comc.KEA1 = static_cast<float>(kNaN);
  const std::string svg = culvert_svg(r);
  const XmlDocument doc = testing::read_xml(svg);
  ASSERT_TRUE(doc.ok) << doc.error;
  const auto faults = geometry_faults(doc);
  EXPECT_TRUE(faults.empty()) << faults.front();

  EXPECT_TRUE(
      any_text_contains(texts_inside(doc, "horizontal-pressure-A0"), "row 5: not a finite number"));
  EXPECT_TRUE(any_text_contains(texts_inside(doc, "horizontal-pressure-B1"),
                                "all rows: not a finite number"));
  EXPECT_TRUE(any_text_contains(texts_inside(doc, "horizontal-pressure-A11"),
                                "row 9: not a finite number"));
  EXPECT_TRUE(
      any_text_contains(texts_inside(doc, "horizontal-pressure-A1"), "KEA1 = not a finite number"));
  EXPECT_TRUE(any_text_contains(texts_inside(doc, "vertical-pressure-side-A"), "QA0"));
  EXPECT_TRUE(any_text_contains(texts_inside(doc, "vertical-pressure-side-B"), "PV11B"));
  EXPECT_TRUE(any_text_contains(texts_inside(doc, "title-block"), "not finite"));
}

// With BETA = 0 the side-wall springs are 0/0 and the displacements, the
// reactions and everything built on them are not finite.
TEST(CulvertDrawingFigures, ZeroSideWallCoefficientIsNotedNotBroken) {
  Deck deck = testing::reference_deck();
  deck.BETA = 0.0f;
  const std::string svg = culvert_svg(calculate_design(deck));
  const XmlDocument doc = testing::read_xml(svg);
  ASSERT_TRUE(doc.ok) << doc.error;
  EXPECT_TRUE(geometry_faults(doc).empty());
  EXPECT_TRUE(any_text_contains(texts_inside(doc, "vertical-pressure-side-A"),
                                "QA1, QA11, QA01, QA0: not a finite number"));
}

// The scales follow the deck's own range: the same diagram a million times
// larger or smaller fills the same width, with other tick values.
TEST(CulvertDrawingFigures, PressureScaleFollowsTheRangeWhateverItsSize) {
  auto widest = [](double factor, std::vector<std::string>* ticks) {
    Calculation r = reference_result();
    for (COMC::Table* t : {&r.d.comc.A0PY, &r.d.comc.A01PY, &r.d.comc.A11PY, &r.d.comc.A1PY,
                           &r.d.comc.B0PY, &r.d.comc.B11PY, &r.d.comc.B1PY}) {
      for (int i = 0; i < 9; ++i) (*t)[i] = static_cast<float>((10.0 + 5.0 * i) * factor);
    }
    const XmlDocument doc = testing::read_xml(culvert_svg(r));
    EXPECT_TRUE(doc.ok) << doc.error;
    EXPECT_TRUE(geometry_faults(doc).empty());
    const int group = doc.find_id("horizontal-pressure-A0");
    double lo = 1e9, hi = -1e9;
    for (std::size_t i = 0; i < doc.elements.size(); ++i) {
      const XmlElement& e = doc.elements[i];
      const std::string* cls = e.attribute("class");
      if (e.name == "polyline" && cls && *cls == "hpline" &&
          doc.inside(static_cast<int>(i), group)) {
        std::stringstream in(*e.attribute("points"));
        std::string pair;
        while (in >> pair) {
          const double x = std::strtod(pair.c_str(), nullptr);
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
      }
      if (e.name == "text" && cls && *cls == "sm" && doc.inside(static_cast<int>(i), group)) {
        ticks->push_back(e.text);
      }
    }
    return hi - lo;
  };
  std::vector<std::string> unit, huge, tiny;
  const double w1 = widest(1.0, &unit);
  EXPECT_GT(w1, 10.0);
  EXPECT_NEAR(widest(1e6, &huge), w1, 0.02);
  EXPECT_NEAR(widest(1e-6, &tiny), w1, 0.02);
  // 10 .. 50 on an axis of 0 .. 60 in steps of 20.
  EXPECT_TRUE(any_text_contains(unit, "60"));
  EXPECT_NE(unit, huge);
  EXPECT_NE(unit, tiny);
}

// ---------------------------------------------------------------- edge results

TEST(CulvertDrawingEdges, SkewStopGivesASheetSayingWhy) {
  Deck deck = testing::reference_deck();
  deck.SITA = 30.0f;  // LB 4.8038 < L/2
  const Calculation result = calculate_design(deck);
  ASSERT_EQ(result.outcome, Outcome::kSkewStop);
  const std::string svg = culvert_svg(result);
  const XmlDocument doc = testing::read_xml(svg);
  ASSERT_TRUE(doc.ok) << doc.error;
  EXPECT_TRUE(xmllint_accepts(svg, "skew_stop"));
  EXPECT_TRUE(geometry_faults(doc).empty());
  EXPECT_TRUE(any_text_contains(texts_inside(doc, "skew-stop"), "NO DRAWING POSSIBLE"));
  EXPECT_TRUE(any_text_contains(texts_inside(doc, "skew-stop"), "LB = 4.804"));
  EXPECT_EQ(doc.find_id("plan"), -1);
}

// A result of nothing but zeros (an empty box) and a zero skew angle, which
// makes the geometry infinite: still a sheet, with the plan left out and
// said so.
TEST(CulvertDrawingEdges, DegenerateGeometryIsNotedNotDivided) {
  for (int variant = 0; variant < 2; ++variant) {
    Calculation r;
    if (variant == 1) {
      r = reference_result();
      r.d.com3.LA = std::numeric_limits<float>::infinity();
      r.d.com3.LB = -std::numeric_limits<float>::infinity();
    }
    const std::string svg = culvert_svg(r);
    const XmlDocument doc = testing::read_xml(svg);
    ASSERT_TRUE(doc.ok) << doc.error;
    EXPECT_TRUE(xmllint_accepts(svg, "degenerate" + std::to_string(variant)));
    const auto faults = geometry_faults(doc);
    EXPECT_TRUE(faults.empty()) << variant << ": " << faults.front();
    EXPECT_TRUE(any_text_contains(texts_inside(doc, "plan"), "plan not drawn")) << variant;
    EXPECT_GE(doc.find_id("horizontal-pressure-A0"), 0);
  }
}

// ---------------------------------------------------------------- title

TEST(CulvertDrawingTitle, AnyBytesBecomeEscapedValidText) {
  Calculation r = reference_result();
  const std::string raw = std::string("R&D <box> \"5\" 'x' \x01\x7F") +
                          "\xC3\xA9" +         // e acute: kept
                          "\xFF" +             // never valid in UTF-8
                          "\xC3" +             // lead byte without its continuation
                          "\xED\xA0\x80" +     // a surrogate
                          "\xEF\xBF\xBE" +     // U+FFFE, not an XML character
                          "\xF0\x9F\x98\x80";  // U+1F600: kept
  std::memset(r.title.data(), ' ', r.title.size());
  std::memcpy(r.title.data(), raw.data(), raw.size());
  const std::string svg = culvert_svg(r);
  const XmlDocument doc = testing::read_xml(svg);
  ASSERT_TRUE(doc.ok) << doc.error;
  EXPECT_TRUE(xmllint_accepts(svg, "title"));
  const std::string expected_text = std::string("R&D <box> \"5\" 'x' ?\x7F") + "\xC3\xA9" + "??" +
                                    "???" + "?" + "\xF0\x9F\x98\x80";
  const std::string expected_markup =
      "R&amp;D &lt;box&gt; &quot;5&quot; &apos;x&apos; ?\x7F\xC3\xA9??????\xF0\x9F\x98\x80";
  EXPECT_TRUE(any_text_contains(texts_inside(doc, "title-block"), expected_text));
  EXPECT_NE(svg.find(expected_markup + "</text>"), std::string::npos)
      << "trailing blanks must be trimmed";
}

TEST(CulvertDrawingTitle, BlankTitleIsMarkedUntitled) {
  Calculation r = reference_result();
  std::memset(r.title.data(), ' ', r.title.size());
  const XmlDocument doc = testing::read_xml(culvert_svg(r));
  ASSERT_TRUE(doc.ok) << doc.error;
  EXPECT_TRUE(any_text_contains(texts_inside(doc, "title-block"), "(untitled deck)"));
}

// ---------------------------------------------------------------- rendering

// rsvg-convert turns a sheet into a landscape A3 picture with a drawing on
// it: its PNG is several times larger than that of a blank sheet of the same
// size, which compresses to almost nothing.  The reference deck, a long
// skewed culvert and a square box with long square wing walls.
TEST(CulvertDrawingRender, SheetsRenderToPicturesThatAreNotBlank) {
  if (!file_exists("/usr/bin/rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
  const std::string blank_svg = temp_path("blank_render.svg");
  const std::string blank_png = temp_path("blank_render.png");
  write_file(blank_svg,
             "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"420mm\" "
             "height=\"297mm\" viewBox=\"0 0 420 297\"><rect x=\"0\" y=\"0\" width=\"420\" "
             "height=\"297\" fill=\"#fff\"/></svg>\n");
  const std::string blank_cmd = "/usr/bin/rsvg-convert -o '" + blank_png + "' '" + blank_svg + "' 2>&1";
  ASSERT_EQ(std::system(blank_cmd.c_str()), 0) << blank_cmd;
  const std::string blank = read_file(blank_png);

  Deck long_skewed = testing::reference_deck();
  long_skewed.B = 4.0f, long_skewed.L = 20.0f, long_skewed.D = 2.0f;
  long_skewed.SITA = 75.0f, long_skewed.WSITA = 45.0f, long_skewed.LW = -1.0f;
  Deck square = testing::reference_deck();
  square.SITA = 90.0f, square.WSITA = 90.0f, square.LW = 8.0f;
  const std::pair<const char*, Deck> decks[] = {
      {"reference", testing::reference_deck()}, {"long_skewed", long_skewed}, {"square", square}};
  for (const auto& [name, deck] : decks) {
    const std::string svg_path = temp_path(std::string(name) + "_render.svg");
    const std::string png_path = temp_path(std::string(name) + "_render.png");
    std::remove(png_path.c_str());
    write_file(svg_path, culvert_svg(calculate_design(deck)));
    const std::string cmd = "/usr/bin/rsvg-convert -o '" + png_path + "' '" + svg_path + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string png = read_file(png_path);
    ASSERT_GT(png.size(), 24u) << name;
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8)) << name;
    auto be32 = [&](std::size_t at) {
      return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
             (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
             (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
             static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    const double w = be32(16), h = be32(20);  // the IHDR chunk
    EXPECT_NEAR(w / h, 420.0 / 297.0, 0.01) << name;
    EXPECT_GT(png.size(), 5 * blank.size()) << name << ": " << png.size() << " vs blank " << blank.size();
  }
}

}  // namespace
}  // namespace truv
