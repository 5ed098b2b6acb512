#include <truv/deck.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "support.hpp"

namespace truv {
namespace {

using Kind = DeckError::Kind;
using Values = std::array<float, kDeckValues>;

constexpr const char* kHead = "'REFERENCE'\nSECOND\n";
constexpr const char* kReferenceNumbers =
    "5.0 3.0 10.0 0.5 0.5 0.5 3.0 60.0 60.0 1.0 1.0 100.0 10.0 1.5 1.0 1.5 4.0\n";

Values values_of(const Deck& d) {
  Values v{};
  for (int i = 0; i < kDeckValues; ++i) v[static_cast<std::size_t>(i)] = deck_value(d, i);
  return v;
}

std::string title_of(const Deck& d) { return std::string(d.title.data(), d.title.size()); }

std::string padded(std::string t) {
  t.resize(80, ' ');
  return t;
}

void expect_same(const DeckResult& a, const DeckResult& b) {
  ASSERT_EQ(a.index(), b.index());
  if (const auto* da = std::get_if<Deck>(&a)) {
    const Deck& db = std::get<Deck>(b);
    EXPECT_EQ(title_of(*da), title_of(db));
    for (int i = 0; i < kDeckValues; ++i) {
      const float va = deck_value(*da, i);
      const float vb = deck_value(db, i);
      EXPECT_EQ(std::memcmp(&va, &vb, sizeof(float)), 0) << kDeckNames[i];
    }
  } else {
    const DeckError& ea = std::get<DeckError>(a);
    const DeckError& eb = std::get<DeckError>(b);
    EXPECT_EQ(ea.kind, eb.kind);
    EXPECT_EQ(ea.line, eb.line);
    EXPECT_EQ(ea.column, eb.column);
    EXPECT_EQ(ea.text, eb.text);
    EXPECT_EQ(ea.value_index, eb.value_index);
    EXPECT_EQ(ea.quantity, eb.quantity);
    EXPECT_EQ(ea.message, eb.message);
  }
}

// Reads the bytes from memory and through a stream; both must agree.
DeckResult read_both(const std::string& bytes) {
  DeckResult from_string = read_deck(bytes);
  std::FILE* f = std::tmpfile();
  if (f == nullptr) {
    ADD_FAILURE() << "no temporary file";
    return from_string;
  }
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::rewind(f);
  DeckResult from_file = read_deck(f);
  std::fclose(f);
  expect_same(from_string, from_file);
  return from_string;
}

Deck read_ok(const std::string& bytes) {
  DeckResult r = read_both(bytes);
  if (const auto* e = std::get_if<DeckError>(&r)) {
    ADD_FAILURE() << "unexpected error " << e->line << ":" << e->column << ": " << e->message;
    return Deck{};
  }
  return std::get<Deck>(r);
}

DeckError read_error(const std::string& bytes) {
  DeckResult r = read_both(bytes);
  if (std::holds_alternative<Deck>(r)) {
    ADD_FAILURE() << "the deck was read although it should not be";
    return DeckError{};
  }
  return std::get<DeckError>(r);
}

TEST(DeckValues, FieldsFollowDeckOrder) {
  const Deck d = read_ok(std::string(kHead) + "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n");
  const std::vector<float> named = {d.B,    d.H,    d.L,  d.T1,  d.T2, d.T3, d.D,  d.SITA, d.WSITA,
                                    d.BETA0, d.BETA, d.PL, d.PHL, d.NN, d.NNW, d.MN, d.LW};
  for (int i = 0; i < kDeckValues; ++i) {
    EXPECT_EQ(named[static_cast<std::size_t>(i)], static_cast<float>(i + 1)) << kDeckNames[i];
  }
}

TEST(DeckValues, EveryLayoutGivesTheReferenceDeck) {
  const Values expected = values_of(testing::reference_deck());
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"one per line",
       std::string(kHead) +
           "5.0\n3.0\n10.0\n0.5\n0.5\n0.5\n3.0\n60.0\n60.0\n1.0\n1.0\n100.0\n10.0\n1.5\n1.0\n1.5\n4.0\n"},
      {"all on one line", std::string(kHead) + kReferenceNumbers},
      {"repeat counts", std::string(kHead) + "5.0 3.0 10.0 3*0.5 3.0 2*60.0 2*1 100 10 1.5 1 1.5 4\n"},
      {"exponents in both letters and cases",
       std::string(kHead) + "5.0E0 3.0e0 1.0D1 .5d0 5.E-1 0.05D+1 +3 6.0e+1 600d-1 1 1. 1E2 10 15e-1 "
                            "1.0 0.15D1 4.\n"},
      {"commas", std::string(kHead) +
                     "5.0,3.0,10.0 , 0.5 ,0.5,\n0.5,3.0,60.0,60.0,1.0,1.0,100.0,10.0,1.5,1.0,1.5,4.0\n"},
      {"tabs and CR LF",
       "'REFERENCE'\r\nSECOND\r\n5.0\t3.0\t10.0\r\n\t0.5\t0.5 0.5\r\n3.0,\t60.0 60.0\r\n1.0 1.0 "
       "100.0 10.0 1.5 1.0 1.5 4.0\r\n"},
      {"spread with blank lines", std::string(kHead) +
                                      "\n\n  5.0 3.0\n\n 10.0 0.5 0.5 0.5 3.0 60.0\n\n60.0 1.0 1.0 "
                                      "100.0 10.0 1.5 1.0 1.5 4.0"},
      {"rest of the last record ignored",
       std::string(kHead) + "5.0 3.0 10.0 0.5 0.5 0.5 3.0 60.0 60.0 1.0 1.0 100.0 10.0 1.5 1.0 1.5 "
                            "4.0 junk 'x / ,,\n1 2 3 garbage\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(values_of(read_ok(c.bytes)), expected);
  }
}

TEST(DeckValues, EmptyValuesAndSlashLeaveQuantitiesAtZero) {
  struct Case {
    const char* numbers;
    Values expected;
  };
  const Case cases[] = {
      // An empty value between two commas.
      {"1,,3 4 5 6 7 8 9 10 11 12 13 14 15 16 17",
       {1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      // Blanks around the commas do not matter; a comma at a line end only separates.
      {"1 , , 3,\n4 5 6 7 8 9 10 11 12 13 14 15 16 17",
       {1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      // A leading comma leaves the first quantity.
      {",2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17",
       {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      // r* stands for r empty values.
      {"1 2 3* 6 7 8 9 10 11 12 13 14 15 16 17",
       {1, 2, 0, 0, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      // A slash after the sixteenth number leaves LW.
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 /",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0}},
      {"1 2/ 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", {1, 2}},
      {"/", {}},
      // Empty values at the very end complete the list.
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 2*", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16,,",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0}},
      // A repeat count beyond the values left fills the rest.
      {"16*1 5*2", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
      {"99999999999999999999999*7", {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
      {"007*2 10*", {2, 2, 2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    EXPECT_EQ(values_of(read_ok(std::string(kHead) + c.numbers)), c.expected);
  }
}

TEST(DeckTitle, QuotedTextBecomesTheEightyCharacterTitle) {
  const std::string eighty_one(81, 'X');
  struct Case {
    const char* name;
    std::string record1;
    std::string title;
  };
  const Case cases[] = {
      {"doubled apostrophe", "'IT''S'\n", "IT'S"},
      {"only an apostrophe", "''''\n", "'"},
      {"empty", "''\n", ""},
      {"continued over lines", "'FIRST PART\n SECOND\nTHIRD'\n", "FIRST PART SECONDTHIRD"},
      {"continued after CR LF", "'AB\r\nCD'\r\n", "ABCD"},
      {"cut to eighty", "'" + eighty_one + "'\n", std::string(80, 'X')},
      {"doubled apostrophe beyond eighty", "'" + std::string(79, 'Y') + "''Z'''\n",
       std::string(79, 'Y') + "'"},
      {"comma after", "'T',IGNORED 'x\n", "T"},
      {"slash after", "'T'/IGNORED\n", "T"},
      {"blank after", "'T' IGNORED\n", "T"},
      {"tab after", "'T'\tIGNORED\n", "T"},
      {"blank lines before", "\n   \n\t\n  'T'\n", "T"},
      {"bytes kept", std::string("'A\0B\t\xff'\n", 8), std::string("A\0B\t\xff", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Deck d = read_ok(c.record1 + "SECOND\n" + kReferenceNumbers);
    EXPECT_EQ(title_of(d), padded(c.title));
    EXPECT_EQ(d.LW, 4.0f);
  }
}

TEST(DeckErrors, UnreadableDecksNameKindPositionAndQuantity) {
  const std::string seven = std::string(kHead) + "1 2 3 4 5 6 7 ";  // SITA starts in column 15
  const std::string too_long(1001, '1');
  struct Case {
    std::string bytes;
    Kind kind;
    long line;
    long column;
    std::string text;
    int value_index;
    std::string message;
  };
  const Case cases[] = {
      {"", Kind::kNoTitle, 1, 1, "", 0,
       "end of input before the title (the input is empty or holds only blanks)"},
      {"\n  \n\t\n", Kind::kNoTitle, 3, 2, "", 0,
       "end of input before the title (the input is empty or holds only blanks)"},
      {"TEST DECK 1\nSECOND\n1\n", Kind::kBadTitle, 1, 1, "TEST DECK 1", 0,
       "the title must be enclosed in apostrophes"},
      {"  \"T\"\n", Kind::kBadTitle, 1, 3, "\"T\"", 0, "the title must be enclosed in apostrophes"},
      {"'TITLE'X Y\nSECOND\n", Kind::kBadTitle, 1, 8, "X", 0,
       "the closing apostrophe of the title must be followed by a blank, a comma, a slash or the "
       "end of the line"},
      {"\n'UNCLOSED\nMORE\n", Kind::kBadTitle, 3, 5, "'UNCLOSEDMORE", 0,
       "end of input inside the title begun on line 2; its closing apostrophe is missing"},
      {"'T'", Kind::kMissingRecord2, 1, 4, "", 0,
       "end of input where the second line (a line the calculation does not use) should be"},
      {"'T' rest\n", Kind::kMissingRecord2, 1, 9, "", 0,
       "end of input where the second line (a line the calculation does not use) should be"},
      {"'T'\nSECOND", Kind::kTooFewValues, 2, 7, "", 1,
       "end of input after 0 of 17 values; value 1 (B) is missing"},
      {std::string(kHead) + "1 2 3 4 5 6 7 8 9 10\n", Kind::kTooFewValues, 3, 21, "", 11,
       "end of input after 10 of 17 values; value 11 (BETA) is missing"},
      {std::string(kHead) + "1 2 3 4 5 6 7 8 9 ,\n\n", Kind::kTooFewValues, 4, 1, "", 10,
       "end of input after 9 of 17 values; value 10 (BETA0) is missing"},
      {seven + "abc 9", Kind::kBadValue, 3, 15, "abc", 8,
       "value 8 of 17 (SITA): 'abc' is not a number"},
      {seven + "2*abc", Kind::kBadValue, 3, 15, "2*abc", 8,
       "value 8 of 17 (SITA): '2*abc' is not a number"},
      {seven + "0*5", Kind::kBadValue, 3, 15, "0*5", 8,
       "value 8 of 17 (SITA): the repeat count in '0*5' is not a positive whole number"},
      {seven + "2.5*3", Kind::kBadValue, 3, 15, "2.5*3", 8,
       "value 8 of 17 (SITA): the repeat count in '2.5*3' is not a positive whole number"},
      {seven + std::string("1\0", 2), Kind::kBadValue, 3, 15, std::string("1\0", 2), 8,
       "value 8 of 17 (SITA): '1\\x00' is not a number"},
      {seven + too_long, Kind::kBadValue, 3, 15, std::string(37, '1') + "...", 8,
       "value 8 of 17 (SITA): '" + std::string(37, '1') +
           "...' is too long to be a number (more than 1000 characters)"},
      {seven + "3.5e38", Kind::kOutOfRange, 3, 15, "3.5e38", 8,
       "value 8 of 17 (SITA): '3.5e38' is beyond the single-precision range (largest magnitude "
       "3.4028235E+38)"},
      {"'T'\r\nR2\r\n1\t2\r\n\tx", Kind::kBadValue, 4, 2, "x", 3,
       "value 3 of 17 (L): 'x' is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const DeckError e = read_error(c.bytes);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.column, c.column);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.value_index, c.value_index);
    EXPECT_EQ(e.quantity, c.value_index > 0 ? kDeckNames[c.value_index - 1] : "");
    EXPECT_EQ(e.message, c.message);
  }
}

TEST(DeckErrors, MalformedNumbersAreBadValues) {
  const char* const tokens[] = {"3.0x", "1..2", "NaN",  "nan", "Inf",   "-inf",  "-",     "+",
                                ".",    "1e",   "1E+",  "e5",  "1.5+2", "0x1p3", "1e5e",  "--1",
                                "1-",   "'5'",  "*5",   "-2*5", "x*1",  "3**2",  "1d2.5", "1.2.3"};
  for (const char* token : tokens) {
    SCOPED_TRACE(token);
    const std::string bytes = std::string(kHead) + "1 2 3 4 5 6 7 " + token + " 9";
    const DeckError e = read_error(bytes);
    EXPECT_EQ(e.kind, Kind::kBadValue);
    EXPECT_EQ(e.line, 3);
    EXPECT_EQ(e.column, 15);
    EXPECT_EQ(e.value_index, 8);
    EXPECT_EQ(e.quantity, "SITA");
  }
}

TEST(DeckValues, NumbersAreRoundedCorrectlyToSinglePrecision) {
  struct Case {
    std::string token;
    float expected;
  };
  const Case cases[] = {
      {"3.4e38", 3.4e38f},
      {"-3.4E38", -3.4e38f},
      {"3.4028235e38", FLT_MAX},
      {"0.1", 0.1f},
      {"16777217", 16777216.0f},  // halfway: to the even significand
      {"16777219", 16777220.0f},
      // Just above halfway between 1 and its successor: a detour through
      // double would land on the halfway point and round down.
      {"1.00000005960464477539062500001", 1.0f + FLT_EPSILON},
      {"1.000000059604644775390625", 1.0f},
      {"1e-40", 1e-40f},  // a denormal
      {"1e-50", 0.0f},    // underflows
      {"1." + std::string(998, '0'), 1.0f},  // 1000 characters is not too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const Deck d = read_ok(std::string(kHead) + c.token + " 16*1");
    EXPECT_EQ(d.B, c.expected);
  }
  const Deck tiny = read_ok(std::string(kHead) + "-1e-60 16*1");
  EXPECT_EQ(tiny.B, 0.0f);
  EXPECT_TRUE(std::signbit(tiny.B));
}

TEST(DeckErrors, MagnitudesThatRoundToInfinityAreOutOfRange) {
  const char* const tokens[] = {"3.5e38", "-3.5E38", "1d39", "3.40282357e38",
                                "1e99999999999999999999999"};
  for (const char* token : tokens) {
    SCOPED_TRACE(token);
    const DeckError e = read_error(std::string(kHead) + "1 " + token);
    EXPECT_EQ(e.kind, Kind::kOutOfRange);
    EXPECT_EQ(e.value_index, 2);
    EXPECT_EQ(e.quantity, "H");
    EXPECT_EQ(e.text, token);
  }
}

TEST(DeckErrors, DiagnosticLineNamesSourceAndPosition) {
  const DeckError e = read_error(std::string(kHead) + "1 2 3 4 5 6 7 abc");
  EXPECT_EQ(describe(e, "in.dat"), "in.dat:3:15: value 8 of 17 (SITA): 'abc' is not a number");
}

// Generated extremes: each is read through a small buffer, never held.
const std::string& twenty_megabytes() {
  static const std::string s(20u << 20, 'A');
  return s;
}

TEST(DeckExtremes, TwentyMegabyteLinesAreSkimmed) {
  const Values reference = values_of(testing::reference_deck());
  Deck d = read_ok("'" + twenty_megabytes() + "'\nSECOND\n" + kReferenceNumbers);
  EXPECT_EQ(title_of(d), std::string(80, 'A'));
  EXPECT_EQ(values_of(d), reference);

  d = read_ok(std::string("'T'\n") + twenty_megabytes() + "\n" + kReferenceNumbers);
  EXPECT_EQ(values_of(d), reference);
}

TEST(DeckExtremes, NumbersAfterTheSeventeenthAreNotRead) {
  std::string million;
  for (int i = 0; i < 1000000; ++i) million += "1.0 ";
  // On the line of the seventeenth and on the lines after it.
  const Deck d = read_ok(std::string(kHead) +
                         "5.0 3.0 10.0 0.5 0.5 0.5 3.0 60.0 60.0 1.0 1.0 100.0 10.0 1.5 1.0 1.5 4.0 " +
                         million + "\n" + million);
  EXPECT_EQ(values_of(d), values_of(testing::reference_deck()));
}

TEST(DeckExtremes, BinaryBytesStayInTheTitleAndTheSecondRecord) {
  const std::string binary("'\0\x01\xfe\xff'\n\0\0\x80\x7f\n", 12);
  const Deck d = read_ok(binary + kReferenceNumbers);
  EXPECT_EQ(title_of(d), padded(std::string("\0\x01\xfe\xff", 4)));
  EXPECT_EQ(values_of(d), values_of(testing::reference_deck()));
}

TEST(DeckExtremes, EndlessLinesAndTokensFailAtTheirPosition) {
  // No line end at all: everything after the title is the rest of record 1.
  const std::string one_line = "'T' " + twenty_megabytes();
  DeckError e = read_error(one_line);
  EXPECT_EQ(e.kind, Kind::kMissingRecord2);
  EXPECT_EQ(e.line, 1);
  EXPECT_EQ(e.column, static_cast<long>(one_line.size()) + 1);

  e = read_error("'" + twenty_megabytes());
  EXPECT_EQ(e.kind, Kind::kBadTitle);
  EXPECT_EQ(e.text, "'" + std::string(36, 'A') + "...");

  e = read_error(std::string(kHead) + "1 " + twenty_megabytes());
  EXPECT_EQ(e.kind, Kind::kBadValue);
  EXPECT_EQ(e.line, 3);
  EXPECT_EQ(e.column, 3);
  EXPECT_EQ(e.value_index, 2);
  EXPECT_EQ(e.text, std::string(37, 'A') + "...");
}

TEST(DeckErrors, StreamFailureIsAReadErrorNotAnEarlyEnd) {
  // A directory opens as a stream on Linux, but reading it fails.
  std::FILE* dir = std::fopen(TRUV_SOURCE_DIR, "rb");
  if (dir == nullptr) GTEST_SKIP() << "a directory cannot be opened as a stream here";
  const DeckResult r = read_deck(dir);
  std::fclose(dir);
  ASSERT_TRUE(std::holds_alternative<DeckError>(r));
  const DeckError& e = std::get<DeckError>(r);
  EXPECT_EQ(e.kind, Kind::kReadError);
  EXPECT_EQ(e.message, std::string("the input could not be read (") + std::strerror(EISDIR) + ")");
}

TEST(DeckErrors, NoStreamIsNoTitle) {
  const DeckResult r = read_deck(static_cast<std::FILE*>(nullptr));
  ASSERT_TRUE(std::holds_alternative<DeckError>(r));
  EXPECT_EQ(std::get<DeckError>(r).kind, Kind::kNoTitle);
}

// Decks as some editors save them: a byte-order mark before the title, CR LF
// line ends whose last line feed was lost.  Both read as the plain deck.
TEST(DeckLayout, ByteOrderMarkAndAFinalLoneCarriageReturnAreAccepted) {
  const std::string plain = std::string(kHead) + kReferenceNumbers;
  const std::string numbers_cr =
      "5.0 3.0 10.0 0.5 0.5 0.5 3.0 60.0 60.0 1.0 1.0 100.0 10.0 1.5 1.0 1.5 4.0\r";
  const std::string cases[] = {
      "\xEF\xBB\xBF" + plain,
      "'REFERENCE'\r\nSECOND\r\n" + numbers_cr,
      "\xEF\xBB\xBF'REFERENCE'\r\nSECOND\r\n" + numbers_cr,
  };
  for (const std::string& bytes : cases) {
    const Deck d = read_ok(bytes);
    EXPECT_EQ(values_of(d), values_of(testing::reference_deck()));
    EXPECT_EQ(title_of(d), padded("REFERENCE"));
  }
  // Only at the very start: elsewhere the mark is text like any other.
  const DeckError e = read_error("'T'\nx\n\xEF\xBB\xBF" "5 3 10\n");
  EXPECT_EQ(e.kind, DeckError::Kind::kBadValue);
  EXPECT_EQ(e.quantity, "B");
}

// Every line end a deck may have, in the title line and among the values:
// each form reads exactly as its LF form, values, title and the position of
// any error alike, and no CR is left in the title.
TEST(DeckLayout, EveryLineEndReadsAsItsLineFeedForm) {
  // The deck with LF line ends; each LF is replaced by the forms below.
  const std::string lf_decks[] = {
      std::string(kHead) + kReferenceNumbers,
      "'T'\n\n5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4\n",
      "\n\n'FIRST\nSECOND'\nR2\n\n5.0 3.0\n\n10.0 3*0.5\n3 60 60 1 1 100 10 1.5 1 1.5 4",
      "'T'\nR2\n1 2\n\n3 x 5\n",     // an error: line 5, column 3
      "'T'\nR2\n1 2 3\n",             // too few values: the end's position
      "'OPEN\nTITLE\n",                // the closing apostrophe missing
  };
  struct Form {
    const char* name;
    std::vector<std::string> ends;  // used in turn, line after line
  };
  const Form forms[] = {
      {"CR only", {"\r"}},
      {"CR LF", {"\r\n"}},
      {"CR CR LF", {"\r\r\n"}},
      {"mixed", {"\r", "\r\n", "\n", "\r\r\n"}},
      {"mixed the other way", {"\r\r\n", "\n", "\r", "\r\n"}},
  };
  for (const std::string& lf : lf_decks) {
    const DeckResult expected = read_both(lf);
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(form.name) + ": " + lf);
      std::string bytes;
      std::size_t line = 0;
      for (const char ch : lf) {
        if (ch != '\n') {
          bytes += ch;
          continue;
        }
        std::string end = form.ends[line++ % form.ends.size()];
        // After a lone CR, an empty line ended by LF would join it into one
        // CR LF: such a line can only end with a CR of its own.
        if (!bytes.empty() && bytes.back() == '\r') end = "\r";
        bytes += end;
      }
      const DeckResult r = read_both(bytes);
      expect_same(r, expected);
      if (const auto* d = std::get_if<Deck>(&r)) {
        EXPECT_EQ(title_of(*d).find('\r'), std::string::npos);
      }
    }
  }
  // The deck of the report that first showed the fault, by hand: title T,
  // the reference values.
  const Deck d = read_ok("'T'\r\r\n\r\r\n5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4\r\r\n");
  EXPECT_EQ(title_of(d), padded("T"));
  EXPECT_EQ(values_of(d), values_of(testing::reference_deck()));
  // A CR inside the title ends its line: the title continues on the next.
  EXPECT_EQ(title_of(read_ok("'AB\rCD'\rSECOND\r" + std::string(kReferenceNumbers))),
            padded("ABCD"));
  // Blank CR-only lines count as lines: the second record is the empty one.
  const DeckError e = read_error("'T'\r\r\r1 2 x\r");
  EXPECT_EQ(e.line, 4);
  EXPECT_EQ(e.column, 5);
  EXPECT_EQ(e.quantity, "L");
}

// Values left over on the record of the last value: usually a decimal comma
// or a value missing earlier.  The deck reads as before; a warning names the
// text and where it is.
TEST(DeckValues, ValuesAfterTheLastOnItsRecordGiveAWarning) {
  struct Case {
    const char* numbers;
    const char* warning;  // empty: none
  } const cases[] = {
      {"5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1,5 4\n", "3:46: '4' after the last value (LW)"},
      {"5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4 7 8\n", "3:48: '7 8' after the last value"},
      {"5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4\n7 8\n", ""},
      {"5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4 , \n", ""},
      {"5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 / 9\n", ""},
  };
  for (const Case& c : cases) {
    std::string warning = "unset";
    const DeckResult r = read_deck(std::string("'T'\nx\n") + c.numbers, &warning);
    ASSERT_TRUE(std::holds_alternative<Deck>(r)) << c.numbers;
    if (*c.warning == '\0') {
      EXPECT_EQ(warning, "") << c.numbers;
    } else {
      EXPECT_EQ(warning.rfind(c.warning, 0), 0u) << c.numbers << " gave " << warning;
      EXPECT_NE(warning.find("decimal comma"), std::string::npos) << warning;
    }
  }
}

}  // namespace
}  // namespace truv
