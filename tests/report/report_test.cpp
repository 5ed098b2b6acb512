/*
 * Compares the report that SS prints, and its form for a character device, with expected text. The
 * fixture fills a Design by hand, wraps it in a Calculation, calls SS and cuts the text into
 * records, which the tests address by number from 1. The first character of a record is carriage
 * control, so the first field starts in column 2. The expected strings rest on the values in
 * SetUp, so a change to one needs a change to the other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "report/report.hpp"

namespace truv {
namespace {

constexpr const char* kHeading = "**  SKEW CULVERT NO SEKKEI ( TRUV )  **";

// The title has no terminating null: blanks fill whatever the text leaves free. The text must not
// be longer than Title, because memcpy copies its full length unchecked.
Title make_title(const char* text) {
  Title t;
  std::memset(t.data(), ' ', t.size());
  std::memcpy(t.data(), text, std::strlen(text));
  return t;
}

// A hand-filled set of results: every value is chosen so that its printed
// form is known without running any stage.
class HandFilledReport : public ::testing::Test {
 protected:
  // Runs anew before each TEST_F on a fresh fixture, so a test may read text and lines without
  // regard to the others.
  void SetUp() override {
    d.com1.SITA = Real(60.0f);
    d.com1.WSITA = Real(60.0f);
    d.com2.D = Real(3.0f);
    d.com2.B = Real(5.0f);
    d.com2.H = Real(3.0f);
    d.com2.L = Real(10.0f);
    d.com2.T1 = d.com2.T2 = d.com2.T3 = Real(0.5f);
    d.com2.B0 = Real(6.0f);
    d.com2.H0 = Real(4.0f);
    d.comb.GS = Real(19.0f);
    d.comb.GC = Real(24.5f);
    d.comb.K0 = Real(0.5f);
    d.comb.PHAI = Real(30.0f);
    d.comb.NN = Real(1.5f);
    d.comb.NNW = Real(1.0f);
    d.comb.MN = Real(1.5f);
    d.com3.LW = Real(4.0f);
    d.comb.PL = Real(100.0f);
    d.comb.PHL = Real(10.0f);
    d.com3.LA = Real(11.7321f);
    d.com3.LB = Real(8.2679f);
    d.com9.ALFA = Real(1.5f);
    // ALF and ALFA differ (0.75 and 1.5) because both are printed under the heading ALFA(-), ALFA
    // on page 1 and ALF on page 2; equal values would hide a mix-up.
    d.com9.ALF = Real(0.75f);
    // The stored coefficients differ from the caller's on purpose.
    d.com9.BETA = Real(1.0f);
    d.com9.BETA0 = Real(1.5f);
    d.com6.PA1 = Real(255.7253f);
    d.com6.PB1 = Real(217.3531f);
    d.com8.PWAX = Real(123456.0f);  // too wide for its field
    d.com8.MW = Real(-0.25f);
    // Rounds to zero at four decimals but must keep its sign, so it prints as -0.0000.
    d.com0.DY = Real(-0.00004f);
    // Table column k (1 = A0 ... 7 = B1), row r: 10 k + r; heights H0/8 (r - 1).
    COMC::Table* columns[] = {&d.comc.A0PY,  &d.comc.A01PY, &d.comc.B0PY, &d.comc.A11PY,
                              &d.comc.B11PY, &d.comc.A1PY,  &d.comc.B1PY};
    for (int r = 1; r <= 9; ++r) {
      // The step 0.5 is H0/8 with H0 = 4, so row 9 ends at 4.0000.
      d.comc.Y[r - 1] = Real(0.5f * (r - 1));
      // Tens give the column and units the row, so a misplaced value shows where it came from:
      // 39.0000 is column 3 (B0), row 9.
      for (int k = 1; k <= 7; ++k) (*columns[k - 1])[r - 1] = Real(10.0f * k + r);
    }
    d.comc.D0A = Real(1.25f);
    d.comc.D01A = Real(2.25f);
    d.comc.D0B = Real(3.25f);
    d.comc.D11A = Real(4.25f);
    d.comc.D11B = Real(5.25f);
    d.comc.D1A = Real(6.25f);
    d.comc.D1B = Real(7.25f);
    d.comc.KEA0 = Real(0.125f);
    d.comc.KEA01 = Real(0.25f);
    d.comc.KEB0 = Real(0.375f);
    d.comc.KEA11 = Real(0.5f);
    d.comc.KEB11 = Real(0.625f);
    d.comc.KEA1 = Real(0.75f);
    d.comc.KEB1 = Real(0.875f);
    d.comc.PV0A = Real(57.0f);
    d.comc.PV1B = Real(-3.5f);
    d.comc.QA0 = Real(101.5f);
    d.comc.QB1 = Real(99.0f);

    // The Calculation gets a copy of d, so a change to d after this point does not reach the
    // report; RSH is set in the copy alone.
    Calculation c;
    c.d = d;
    c.d.comd.RSH = Real(-12.5f);
    // Needs eleven columns, as PWAX does, but its field is 15 wide, so it prints in full where
    // PWAX turns to asterisks.
    c.EQIVM = Real(123456.5f);
    c.K1 = Real(0.0f);
    c.BETA0 = Real(3.0f);
    c.BETA = Real(2.0f);
    c.title = title;
    text = SS(c);
    // Records are ended by CR LF; the eject record is CR FF.
    std::size_t pos = 0;
    // The search is for the CR LF pair, so the CR of the eject record does not end it: "\r\f\r\n"
    // yields the one record "\r\f". Whatever follows the last pair goes to rest.
    for (std::size_t end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
      lines.push_back(text.substr(pos, end - pos));
    }
    rest = text.substr(pos);
  }

  // Line n of the report, counted from 1.
  const std::string& line(std::size_t n) const { return lines.at(n - 1); }

  // Value-initialised, so fields that SetUp does not fill print as 0.0000.
  Design d{};
  Title title = make_title("REFERENCE BOX CULVERT");
  std::string text;
  std::vector<std::string> lines;
  std::string rest;
};

TEST_F(HandFilledReport, NinetyNineRecordsEachEndedByCarriageReturnLineFeed) {
  // 91 records, with the nine table rows in place of one.
  EXPECT_EQ(lines.size(), 99u);
  // An empty rest shows that the last record is terminated too.
  EXPECT_EQ(rest, "");
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_EQ(text[i - 1], '\r') << "bare line feed at " << i;
    }
    // For a CR at the very end, text[i + 1] is the string's null character, so the check fails
    // without reading out of range.
    if (text[i] == '\r') {
      EXPECT_TRUE(text[i + 1] == '\n' || text[i + 1] == '\f') << i;
    }
  }
}

TEST_F(HandFilledReport, PageEjectIsCarriageReturnFormFeedAsOneRecord) {
  EXPECT_EQ(line(55), "\r\f");
  EXPECT_NE(text.find("    0.0000\r\n\r\f\r\n**  SKEW"), std::string::npos);
  EXPECT_EQ(line(56), kHeading);  // no blank line before it on page 2
  // First and last position agree only if there is no second form feed.
  EXPECT_EQ(text.find('\f'), text.rfind('\f'));
}

TEST_F(HandFilledReport, TitleIsPaddedToEightyAfterOneBlankOnBothPages) {
  // One control blank, the 21 characters of the title and 59 blanks make 81.
  const std::string want = " REFERENCE BOX CULVERT" + std::string(59, ' ');
  ASSERT_EQ(want.size(), 81u);
  EXPECT_EQ(line(4), want);
  EXPECT_EQ(line(58), want);
}

TEST_F(HandFilledReport, PageOneLinesByteForByte) {
  EXPECT_EQ(line(1), " ");
  EXPECT_EQ(line(2), kHeading);
  EXPECT_EQ(line(6), "    I N P U T  D A T A  ");
  EXPECT_EQ(line(8),
            "   SITA(DG) WSITA(DG)      D(M)      B(M)      H(M)      L(M)     T1(M)     T2(M)"
            "     T3(M)");
  EXPECT_EQ(line(9),
            "    60.0000   60.0000    3.0000    5.0000    3.0000   10.0000    0.5000    0.5000"
            "    0.5000");
  EXPECT_EQ(line(11),
            "  GS(kN/M3) GC(kN/M3)     K0(-) PHAI(DEG)     NN(-)    NNW(-)     MN(-)     LW(M)");
  EXPECT_EQ(line(12),
            "    19.0000   24.5000    0.5000   30.0000    1.5000    1.0000    1.5000    4.0000");
  // The caller's coefficients here ...
  EXPECT_EQ(line(14), "    BETA(-)  BETA0(-)    PL(kN)  PHL(kN/M2)");
  // The PHL field is 12 wide, the others 10, hence the wider gap before 10.0000.
  EXPECT_EQ(line(15), "     2.0000    3.0000  100.0000     10.0000");
  EXPECT_EQ(line(16), " ");
  EXPECT_EQ(line(17), " ");
  EXPECT_EQ(line(18), "    R E S U L T     ");
  EXPECT_EQ(line(23), "      LA(M)    LA1(M)    LA2(M)");
  EXPECT_EQ(line(24), "    11.7321    0.0000    0.0000");
  EXPECT_EQ(line(32), "    ALFA(-)   ALFB(-)");
  EXPECT_EQ(line(33), "     1.5000    0.0000");
  EXPECT_EQ(line(35), "   PWAX(kN)  PWAY(kN)  PWBX(kN)  PWBY(kN)   MW(kNM)");
  EXPECT_EQ(line(36), " **********    0.0000    0.0000    0.0000   -0.2500");
  EXPECT_EQ(line(39),
            "   255.7253    0.0000    0.0000  217.3531    0.0000    0.0000    0.0000    0.0000");
  EXPECT_EQ(line(47),
            "    GY1A(M)   GY2A(M)   GYAP(M)   GY1B(M)   GY2B(M)   GY3B(M)   GY4B(M)    GYD(M)");
  // ... and the stored ones here; K1 prints as four blanks and 0.0000.
  EXPECT_EQ(line(50), "    BETA(-)  BETA0(-)  BETAA(-)  BETAB(-)     K1(-)");
  EXPECT_EQ(line(51), "     1.0000    1.5000    0.0000    0.0000    0.0000");
  // Skips the control column and four fields of ten, 1 + 4 * 10 = 41, to leave the K1 field alone.
  EXPECT_EQ(line(51).substr(41), "    0.0000");
  EXPECT_EQ(line(53), "      DX(-)     DY(-)     DZ(-)     SI(-)     SZ(-)");
  EXPECT_EQ(line(54), "     0.0000   -0.0000    0.0000    0.0000    0.0000");
}

TEST_F(HandFilledReport, PageTwoLinesByteForByte) {
  EXPECT_EQ(line(57), " ");
  EXPECT_EQ(line(60), "   SUIHEI DOATSU  ");
  EXPECT_EQ(line(62), "    RSH(kN)   EQIV.M(kN/M)");
  EXPECT_EQ(line(63), "   -12.5000    123456.5000");
  EXPECT_EQ(line(65),
            "      POINT         Y        A0       A01        B0       A11       B11        A1"
            "        B1");
  // The blank column, a blank text in its field, then seven blanks and (M).
  EXPECT_EQ(line(66),
            "                  (M)   (kN/M2)   (kN/M2)   (kN/M2)   (kN/M2)   (kN/M2)   (kN/M2)"
            "   (kN/M2)");
  EXPECT_EQ(line(66).substr(0, 21), std::string(18, ' ') + "(M)");
  EXPECT_EQ(line(67),
            "          0    0.0000   11.0000   21.0000   31.0000   41.0000   51.0000   61.0000"
            "   71.0000");
  // The last row, r = 9: point number 8, height 4.0 and the values 10 k + 9 from 19 to 79.
  EXPECT_EQ(line(75),
            "          8    4.0000   19.0000   29.0000   39.0000   49.0000   59.0000   69.0000"
            "   79.0000");
  EXPECT_EQ(line(77),
            "       D(M)              1.2500    2.2500    3.2500    4.2500    5.2500    6.2500"
            "    7.2500");
  EXPECT_EQ(line(79),
            "       DOATSU KEISUU     0.1250    0.2500    0.3750    0.5000    0.6250    0.7500"
            "    0.8750");
  EXPECT_EQ(line(81), "   ENCHOKU DOATSU  ");
  // The dispersion coefficient, not the shape factor ALFA (1.5).
  EXPECT_EQ(line(83), "    ALFA(-)");
  EXPECT_EQ(line(84), "     0.7500");
  EXPECT_EQ(line(86), "       PV0A      PV0B     PV01A     PV11A     PV11B      PV1A      PV1B");
  EXPECT_EQ(line(87),
            "    (kN/M2)   (kN/M2)   (kN/M2)   (kN/M2)   (kN/M2)   (kN/M2)   (kN/M2)");
  EXPECT_EQ(line(88),
            "    57.0000    0.0000    0.0000    0.0000    0.0000    0.0000   -3.5000");
  EXPECT_EQ(line(90), "   ENCHOKU DOATSU BUNPU KEIJOU");
  EXPECT_EQ(line(92), "    AY11(M)   BY11(M)    AY1(M)    BY1(M)");
  EXPECT_EQ(line(95), "  TEIBAN REACTION ");
  EXPECT_EQ(line(97), "        QA0       QB0      QA01      QA11      QB11       QA1       QB1");
  EXPECT_EQ(line(99),
            "   101.5000    0.0000    0.0000    0.0000    0.0000    0.0000   99.0000");
}

TEST_F(HandFilledReport, PointNumbersRunFromZeroToEight) {
  for (int r = 1; r <= 9; ++r) {
    EXPECT_EQ(line(66 + r).substr(0, 11), std::string(10, ' ') + std::to_string(r - 1));
  }
}

TEST_F(HandFilledReport, CoverDepthsAndCoefficientsStandUnderTheirTableColumns) {
  // Column k of the table head ends where the k-th value of a table row, of
  // the cover depths (line 77) and of the coefficients (line 79) ends.
  const std::string& head = line(65);
  for (int k = 0; k < 7; ++k) {
    const std::size_t end = 21 + 10 * (k + 1);  // columns 2-11 point, 12-21 Y
    SCOPED_TRACE(k);
    EXPECT_NE(head[end - 1], ' ');
    EXPECT_EQ(head[end - 10], ' ');
    for (std::size_t n : {67u, 77u, 79u}) {
      const std::string& l = line(n);
      // Holds because the values in these three lines have at most three decimals (0.125 prints as
      // 0.1250); a fill value with four would break it.
      EXPECT_EQ(l[end - 1], '0');                // last decimal of the value
      EXPECT_EQ(l[end - 5], '.');
      EXPECT_EQ(l[end - 10], ' ');
    }
  }
  EXPECT_EQ(line(77).substr(11, 10), std::string(10, ' '));  // the Y column stays blank
}

TEST(CharacterDevice, CarriageControlSelectsTheSpacingBeforeEachLine) {
  // One record for each case: blank gives one new line, 0 two, 1 several, + a bare CR to
  // overprint, & nothing, and an unlisted character such as X counts as blank. The CR of the eject
  // record is treated like X, which leaves the form feed as its text. A single CR LF closes the
  // output.
  const std::string file = " A\r\n0B\r\n1C\r\n+D\r\n&E\r\nXF\r\n\r\f\r\n";
  const std::string want = std::string("\r\nA") + "\r\n\r\nB" + "\r\n\r\n\r\n\r\n\r\nC" + "\rD" +
                           "E" + "\r\nF" + "\r\n\f" + "\r\n";
  EXPECT_EQ(for_character_device(file), want);
}

TEST_F(HandFilledReport, OnACharacterDeviceTheCarriageControlColumnIsNotPrinted) {
  const std::string device = for_character_device(text);
  // Record 1 is a lone blank and gives just a line break; the heading gives the second, making 4
  // characters. The heading then loses its first asterisk to the control column, leaving 38 of 39.
  EXPECT_EQ(device.substr(0, 4 + 38), "\r\n\r\n*  SKEW CULVERT NO SEKKEI ( TRUV )  **");
  EXPECT_NE(device.find("\r\n\f\r\n*  SKEW"), std::string::npos);
  const std::string last = "   101.5000    0.0000    0.0000    0.0000    0.0000    0.0000   99.0000";
  // The last record loses one character and gains the closing CR LF, so the tail is one longer
  // than last.
  EXPECT_EQ(device.substr(device.size() - last.size() - 1), last.substr(1) + "\r\n");
}

}  // namespace
}  // namespace truv
