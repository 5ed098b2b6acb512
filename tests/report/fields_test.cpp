#include "report/fields.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

namespace truv {
namespace {

struct FixedCase {
  float value;
  int width;
  int decimals;
  const char* want;
};

void ExpectFixed(std::initializer_list<FixedCase> cases) {
  for (const FixedCase& c : cases) {
    SCOPED_TRACE(std::string("want \"") + c.want + "\"");
    EXPECT_EQ(field_f(c.value, c.width, c.decimals), c.want);
  }
}

TEST(FixedField, RoundsTheExactBinaryValueWithTiesAwayFromZero) {
  ExpectFixed({
      {0.5f, 10, 4, "    0.5000"},
      {0.53125f, 10, 4, "    0.5313"},    // 17/32: an exact tie
      {-0.53125f, 10, 4, "   -0.5313"},
      {0.03125f, 10, 4, "    0.0313"},    // 1/32: a tie half-to-even would take down
      {2.5f, 10, 0, "        3."},
      {-2.5f, 10, 0, "       -3."},
      {0.00005f, 10, 4, "    0.0000"},    // the float lies just below 0.00005
      {9.999969482421875f, 10, 4, "   10.0000"},  // rounding carries into the units
      {123456789.0f, 15, 4, " 123456792.0000"},    // the float's own value
      {-123456789.0f, 15, 4, "-123456792.0000"},
      {FLT_MAX, 50, 4, "      340282346638528859811704183484516925440.0000"},
      {1.0e-40f, 10, 4, "    0.0000"},   // subnormal
      {11.7321f, 10, 4, "   11.7321"},
      {255.7253f, 12, 4, "    255.7253"},
  });
}

TEST(FixedField, SignAndZero) {
  ExpectFixed({
      {-0.25f, 10, 4, "   -0.2500"},
      {-0.00004f, 10, 4, "   -0.0000"},  // below zero though it rounds to zero
      {-0.00005f, 10, 4, "   -0.0000"},
      {-1.0e-40f, 10, 4, "   -0.0000"},
      {-0.0f, 10, 4, "    0.0000"},     // a zero of either sign is unsigned
      {0.0f, 10, 4, "    0.0000"},
      {0.0f, 15, 4, "         0.0000"},
  });
}

TEST(FixedField, TooWideFillsTheFieldWithAsterisks) {
  ExpectFixed({
      {12345.0f, 10, 4, "12345.0000"},
      {123456.0f, 10, 4, "**********"},  // six digits before the point
      {-1234.5f, 10, 4, "-1234.5000"},
      {-12345.0f, 10, 4, "**********"},  // the sign needs the eleventh column
      {99999.9921875f, 10, 4, "99999.9922"},  // the largest float below 100000
      {99999.99995f, 10, 4, "**********"},    // is the float 100000
      {999999.99995f, 10, 4, "**********"},
      {999999.99995f, 12, 4, "1000000.0000"},
      {-999999.99995f, 12, 4, "************"},
      {9999999.0f, 12, 4, "9999999.0000"},
      {1.0e10f, 15, 4, "***************"},  // 10000000000.0000 is 16 columns
      {1.0e30f, 10, 4, "**********"},
      // No room for the 0 before the point: it is left out, nothing else.
      {0.5f, 6, 4, "0.5000"},
      {0.5f, 5, 4, ".5000"},
      {-0.5f, 6, 4, "-.5000"},
      {-0.5f, 5, 4, "*****"},
  });
}

TEST(FixedField, NotAFiniteNumberIsSpelledOutInTheField) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ExpectFixed({
      {nan, 10, 4, "       NaN"},
      {-nan, 10, 4, "       NaN"},
      {inf, 10, 4, "  Infinity"},
      {-inf, 10, 4, " -Infinity"},
      {-inf, 15, 4, "      -Infinity"},
      {inf, 8, 4, "Infinity"},
      {-inf, 8, 4, "********"},
      {nan, 2, 4, "**"},
  });
}

TEST(IntegerField, RightAlignedOrAsterisks) {
  EXPECT_EQ(field_i(0, 10), "         0");
  EXPECT_EQ(field_i(8, 10), "         8");
  EXPECT_EQ(field_i(-12345, 10), "    -12345");
  EXPECT_EQ(field_i(1234567890, 10), "1234567890");
  EXPECT_EQ(field_i(-1234567890, 10), "**********");
}

TEST(TextField, RightAlignedOrCutToItsFirstCharacters) {
  struct {
    const char* text;
    int width;
    const char* want;
  } const cases[] = {
      {"POINT", 10, "     POINT"},
      {"SITA(DG)", 10, "  SITA(DG)"},
      {"PHL(kN/M2)", 12, "  PHL(kN/M2)"},
      {"EQIV.M(kN/M)", 15, "   EQIV.M(kN/M)"},
      {"DOATSU KEISUU", 19, "      DOATSU KEISUU"},
      {" ", 10, "          "},
      {"", 10, "          "},
      {"0123456789", 10, "0123456789"},
      {"0123456789AB", 10, "0123456789"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(field_a(c.text, c.width), c.want);
  }
}

}  // namespace
}  // namespace truv
