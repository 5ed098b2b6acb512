// The record of a run on the drawing's title block, and the fonts of the
// calculation book measured as the sheet measures its text.
#include <gtest/gtest.h>

#include <string>

#include "drawing/pdf.hpp"
#include "drawing/svg.hpp"
#include "report/run_info.hpp"
#include "run/truv.hpp"
#include "tests/support.hpp"

namespace truv {
namespace {

TEST(RunDate, IsTheUtcDateOfSourceDateEpochOrNothing) {
  struct Case {
    const char* seconds;
    const char* date;
  } const cases[] = {
      {"0", "1970-01-01"},
      {"86399", "1970-01-01"},
      {"86400", "1970-01-02"},
      {"951782400", "2000-02-29"},   // 10957 days to 2000-01-01, then 59
      {"951868800", "2000-03-01"},
      {"4107542400", "2100-03-01"},  // 2100 is no leap year: 28 February, then March
      {"253402300799", "9999-12-31"},
      {"253402300800", ""},          // the year 10000
      {"", ""},
      {"-1", ""},
      {" 0", ""},
      {"1e9", ""},
      {"12345678901234567890", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(date_of_epoch(c.seconds), c.date) << c.seconds;
}

TEST(RunInfo, MarksTheConstantsThatDifferFromTheBuiltInOnes) {
  Constants used;
  used.PHAI = 35.0f;
  const RunInfo info = make_run_info("1.0.0", "culvert.deck", used, "0");
  ASSERT_EQ(info.constants.size(), kConstants.size());
  ASSERT_EQ(info.changed_constants().size(), 1u);
  EXPECT_EQ(info.changed_constants()[0].name, "PHAI");
  EXPECT_EQ(constants_text(info), "PHAI = 35 deg (built-in 30)");
  EXPECT_EQ(info.date, "1970-01-01");
  EXPECT_EQ(constants_text(make_run_info("1.0.0", "", Constants{}, nullptr)), "built-in");
  EXPECT_EQ(make_run_info("1.0.0", "", Constants{}, nullptr).date, "");
}

// The title block names the run; a deck source too long for its room is
// cut at its start, so that the file's own name stays.
TEST(TitleBlock, NamesTheRunAndKeepsToItsRoom) {
  const Calculation r = calculate_design(testing::reference_deck());
  Constants used;
  used.GS = 20.0f;
  const std::string svg = culvert_svg(
      r, make_run_info("9.9.9", std::string(300, 'd') + "/culvert.deck", used, "951782400"));
  EXPECT_NE(svg.find(">truv 9.9.9 \xC2\xB7 deck \xE2\x80\xA6"), std::string::npos);
  EXPECT_NE(svg.find("culvert.deck \xC2\xB7 sheet 1/1</text>"), std::string::npos);
  EXPECT_NE(svg.find(">constants: GS = 20 kN/m3 (built-in 19) \xC2\xB7 2000-02-29</text>"),
            std::string::npos);
}

// The book's text in Helvetica never runs beyond the box the sheet's
// placement measures it with, so that labels clear in the SVG are clear
// on the PDF page too.
TEST(BookFonts, AreNoWiderThanTheSheetMeasures) {
  for (int c = 0x20; c < 0x7F; ++c) {
    const std::string s(1, static_cast<char>(c));
    for (bool bold : {false, true}) {
      EXPECT_LE(pdf_internal::advance_em(s, bold, false),
                svg_internal::text_advance_em(s, bold, false) + 1e-9)
          << "'" << s << "' bold " << bold;
    }
    EXPECT_LE(pdf_internal::advance_em(s, false, true), svg_internal::text_advance_em(s, false, true) + 1e-9);
  }
  for (const char* s : {"\xC2\xB0", "\xC2\xB2", "\xC2\xB7", "\xE2\x80\x94", "\xE2\x88\x92"}) {
    EXPECT_LE(pdf_internal::advance_em(s, true, false), svg_internal::text_advance_em(s, true, false));
  }
}

TEST(BookText, IsWinAnsiInALiteralString) {
  EXPECT_EQ(pdf_internal::literal("a(b)\\c"), "(a\\(b\\)\\\\c)");
  EXPECT_EQ(pdf_internal::literal("kN/m\xC2\xB2 \xE2\x80\x94 20\xC2\xB0"), "(kN/m\xB2 \x97 20\xB0)");
  // A character WinAnsiEncoding lacks, a stray byte, a control character.
  EXPECT_EQ(pdf_internal::literal("\xE2\x88\x9A\x80\x01"), "(?" "?" "?)");
}

}  // namespace
}  // namespace truv
