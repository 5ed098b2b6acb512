// Round axes and their tick texts, and the strict XML reader the drawing
// tests rely on.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

#include "drawing/svg.hpp"
#include "run/truv.hpp"
#include "tests/support.hpp"
#include "tests/svg/xml_reader.hpp"

namespace truv {
namespace {

using svg_internal::Axis;
using svg_internal::round_axis;
using svg_internal::tick_label;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct AxisCase {
  double a, b;
  int target;
  double lo, hi, step;
};

// Expected axes worked by hand: step = the first of 1, 2, 5, 10 x 10^k not
// below (b - a) / target; ends rounded out to whole steps.
TEST(RoundAxis, CoversTheRangeInRoundSteps) {
  const AxisCase cases[] = {
      {0.0, 81.62, 4, 0.0, 100.0, 50.0},   // 20.4 -> 50
      {0.0, 108.49, 3, 0.0, 150.0, 50.0},  // 36.2 -> 50
      {0.0, 11.73, 8, 0.0, 12.0, 2.0},     // 1.47 -> 2
      {-3.0, 7.0, 5, -4.0, 8.0, 2.0},      // exactly 2
      {0.0, 4.0, 4, 0.0, 4.0, 1.0},        // exactly 1: not pushed to 2
      {0.0, 3.5e-6, 4, 0.0, 4e-6, 1e-6},   // tiny values
      {0.0, 3e38, 4, 0.0, 3e38, 1e38},     // the largest floats
      {0.0, 26.0, 4, 0.0, 30.0, 10.0},     // 6.5 -> 10
      {-0.3, 0.0, 3, -0.3, 0.0, 0.1},
  };
  for (const AxisCase& c : cases) {
    const Axis ax = round_axis(c.a, c.b, c.target);
    const double tol = c.step * 1e-9;
    EXPECT_NEAR(ax.step, c.step, tol) << c.a << " .. " << c.b;
    EXPECT_NEAR(ax.lo, c.lo, tol) << c.a << " .. " << c.b;
    EXPECT_NEAR(ax.hi, c.hi, tol) << c.a << " .. " << c.b;
  }
}

// No range, a single value, or values that are not finite: still an axis
// with a positive length, so no scale divides by zero.
TEST(RoundAxis, DegenerateRangesStillGiveAUsableAxis) {
  const struct {
    double a, b, lo, hi;
  } cases[] = {
      {0.0, 0.0, 0.0, 1.0}, {kNaN, kNaN, 0.0, 1.0},  {kInf, -kInf, 0.0, 1.0},
      {5.0, 5.0, 0.0, 6.0}, {-2.0, -2.0, -2.0, 0.0}, {kNaN, 3.0, 0.0, 3.0},
  };
  for (const auto& c : cases) {
    const Axis ax = round_axis(c.a, c.b, 4);
    EXPECT_TRUE(std::isfinite(ax.lo) && std::isfinite(ax.hi) && std::isfinite(ax.step));
    EXPECT_GT(ax.step, 0.0);
    EXPECT_NEAR(ax.lo, c.lo, 1e-12) << c.a << " .. " << c.b;
    EXPECT_NEAR(ax.hi, c.hi, 1e-12) << c.a << " .. " << c.b;
  }
}

TEST(TickLabel, ShowsJustTheDecimalsOfTheStep) {
  EXPECT_EQ(tick_label(20.0, 20.0), "20");
  EXPECT_EQ(tick_label(1200000.0, 200000.0), "1200000");
  EXPECT_EQ(tick_label(0.5, 0.5), "0.5");
  EXPECT_EQ(tick_label(3 * 0.1, 0.1), "0.3");  // 0.30000000000000004
  EXPECT_EQ(tick_label(-1e-17, 0.1), "0.0");   // no "-0.0"
  EXPECT_EQ(tick_label(-4.0, 2.0), "-4");
  EXPECT_EQ(tick_label(0.0012, 0.0002), "0.0012");
  EXPECT_EQ(tick_label(2e-6, 1e-6), "2e-06");
  EXPECT_EQ(tick_label(1.5e-5, 5e-6), "1.5e-05");
  EXPECT_EQ(tick_label(3e38, 1e38), "3e+38");
  EXPECT_EQ(tick_label(kNaN, 1.0), "?");
}

// The drawing writes its numbers itself, never through the locale: a
// locale with a decimal comma changes nothing.
TEST(CulvertDrawingNumbers, IgnoreTheGlobalLocale) {
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  const Calculation r = calculate_design(testing::reference_deck());
  const std::string plain = culvert_svg(r);
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
  const std::string c_numeric = std::setlocale(LC_NUMERIC, nullptr);
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  const std::string with_comma = culvert_svg(r);
  std::setlocale(LC_NUMERIC, c_numeric.c_str());
  std::locale::global(before);
  EXPECT_EQ(with_comma, plain) << (german ? "de_DE" : "numpunct only");
}

// The reader must refuse what a browser would refuse, or the drawing
// tests prove nothing.
TEST(StrictXmlReader, RefusesMalformedDocuments) {
  const char* const bad[] = {
      "<a><b></a></b>",          // crossed tags
      "<a x=1/>",                // unquoted attribute
      "<a x=\"1\" x=\"2\"/>",    // duplicate attribute
      "<a>R&D</a>",              // bare ampersand
      "<a>&nbsp;</a>",           // undeclared entity
      "<a x=\"<\"/>",            // '<' in an attribute
      "<a>\x01</a>",             // control character
      "<a>\xFF</a>",             // not UTF-8
      "<a>\xC3</a>",             // truncated UTF-8
      "<a>&#0;</a>",             // reference to NUL
      "<a/><b/>",                // two roots
      "<a/>text",                // text after the root
      "<a>",                     // never closed
      "<a><!-- x -- y --></a>",  // '--' in a comment
      "<a>]]></a>",              // CDATA end in text
      "<!DOCTYPE a><a/>",        // DTD
      "",                        // nothing
  };
  for (const char* doc : bad) {
    EXPECT_FALSE(testing::read_xml(doc).ok) << doc;
  }
}

TEST(StrictXmlReader, AcceptsAndDecodesAWellFormedDocument) {
  const testing::XmlDocument doc = testing::read_xml(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n"
      "<svg id=\"r\" a='1 &amp; 2'><g id=\"g\"><text>A&lt;B &#233;\xC3\xA9</text>"
      "<style><![CDATA[a<b]]></style></g></svg>\n");
  ASSERT_TRUE(doc.ok) << doc.error;
  ASSERT_EQ(doc.elements.size(), 4u);
  EXPECT_EQ(*doc.elements[0].attribute("a"), "1 & 2");
  EXPECT_EQ(doc.elements[2].text, "A<B \xC3\xA9\xC3\xA9");
  EXPECT_EQ(doc.elements[3].text, "a<b");
  EXPECT_TRUE(doc.inside(2, doc.find_id("g")));
  EXPECT_FALSE(doc.inside(0, doc.find_id("g")));
}

}  // namespace
}  // namespace truv
