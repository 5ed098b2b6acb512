#include "core/fields.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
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

TEST(FixedField, TiesAtEachDecimalGoAwayFromZero) {
  // 2^-(d+1) is an exact tie at d decimals: half of the last place.
  ExpectFixed({
      {0.5f, 10, 0, "        1."},
      {-0.5f, 10, 0, "       -1."},
      {0.25f, 10, 1, "       0.3"},
      {-0.25f, 10, 1, "      -0.3"},
      {0.125f, 10, 2, "      0.13"},
      {0.0625f, 10, 3, "     0.063"},
      {0.03125f, 10, 4, "    0.0313"},
      {-0.03125f, 10, 4, "   -0.0313"},
      {0.015625f, 10, 5, "   0.01563"},
      {0.0078125f, 10, 6, "  0.007813"},
      {1.00048828125f, 10, 3, "     1.000"},  // 1 + 2^-11 lies below the tie 1.0005
      {2.5f, 10, 0, "        3."},
      {4095.99951171875f, 12, 3, "    4096.000"},  // 4096 - 2^-11 carries into 4096
  });
}

TEST(FixedField, SubnormalsAndWideFractions) {
  const float smallest = std::numeric_limits<float>::denorm_min();  // 2^-149
  ExpectFixed({
      {smallest, 10, 4, "    0.0000"},
      {-smallest, 10, 4, "   -0.0000"},
      {FLT_MIN, 10, 4, "    0.0000"},
      // 2^-20 with all its 20 decimals, and rounded at 6 and 7.
      {0x1p-20f, 25, 20, "   0.00000095367431640625"},
      {0x1p-20f, 10, 6, "  0.000001"},
      {0x1p-20f, 10, 7, " 0.0000010"},
      {1.0f, 35, 30, "   1.000000000000000000000000000000"},
      {1.0f, 10, 31, "**********"},  // beyond the widest fraction
  });
}

TEST(FixedField, InPlaceFieldsWriteExactlyTheirWidth) {
  char buf[32];
  std::memset(buf, '#', sizeof buf);
  char* end = put_field_f(buf, -0.00004f, 10, 4);
  end = put_field_a(end, "LA(M)", 7);
  end = put_field_i(end, -42, 5);
  end = put_field_f(end, 1.0f, 0, 4);  // no field at all
  ASSERT_EQ(end, buf + 22);
  EXPECT_EQ(std::string(buf, 23), "   -0.0000  LA(M)  -42#");
}

// An independent exact reference for d <= 8 decimals and |v| < 2^30: the
// float times 10^d is exact in the 64-bit significand of long double, and
// roundl rounds it half away from zero.
std::string ReferenceFixed(float v, int width, int d) {
  long double scaled = std::fabs(static_cast<long double>(v));
  for (int i = 0; i < d; ++i) scaled *= 10;
  const auto units = static_cast<std::uint64_t>(std::roundl(scaled));
  std::uint64_t pow = 1;
  for (int i = 0; i < d; ++i) pow *= 10;
  std::string frac = std::to_string(units % pow);
  std::string text = std::string(v < 0 ? "-" : "") + std::to_string(units / pow) + "." +
                     (d > 0 ? std::string(d - frac.size(), '0') + frac : "");
  if (units / pow == 0 && static_cast<int>(text.size()) > width) text.erase(v < 0 ? 1 : 0, 1);
  if (static_cast<int>(text.size()) > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

TEST(FixedField, AgreesWithAnExactReferenceOnRandomFloats) {
  std::mt19937_64 random(20240517);
  int compared = 0;
  for (int n = 0; n < 400000; ++n) {
    // Random bit patterns below 2^30, so that every exponent (subnormals
    // too) is drawn, and random short decimals near the report's values.
    float v;
    if (n % 2 == 0) {
      const std::uint32_t r = static_cast<std::uint32_t>(random());
      const std::uint32_t bits = (r & 0x807fffffu) | ((r >> 8) % 157) << 23;  // biased exponent < 157
      std::memcpy(&v, &bits, sizeof v);
    } else {
      v = static_cast<float>(static_cast<std::int64_t>(random() % 4000001) - 2000000) / 20000.0f;
    }
    if (std::fabs(v) >= 0x1p30f) continue;
    const int d = static_cast<int>(random() % 9);
    const int width = 1 + static_cast<int>(random() % 24);
    ++compared;
    const std::string want = ReferenceFixed(v, width, d);
    if (field_f(v, width, d) != want) {
      ADD_FAILURE() << std::hexfloat << v << " F" << width << "." << d << ": \"" << field_f(v, width, d)
                    << "\", want \"" << want << "\"";
      break;
    }
  }
  EXPECT_GT(compared, 300000);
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
