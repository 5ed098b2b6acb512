// The calculation book of truv --pdf, as a reader gets it: checked by qpdf,
// read back by pdftotext, rendered by pdftoppm.  Its figures are the
// checked golden report's; its pages are right for every outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"

namespace truv::testing {
namespace {

const std::string kTitle = "'BOOK TEST'\nx\n";
const std::string kReferenceValues = "5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4\n";

std::vector<std::string> tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// True if `want` appears in `have` in order (other words may stand between).
bool in_order(const std::vector<std::string>& want, const std::vector<std::string>& have,
              std::string* first_missing) {
  std::size_t at = 0;
  for (const std::string& w : want) {
    while (at < have.size() && have[at] != w) ++at;
    if (at == have.size()) {
      *first_missing = w;
      return false;
    }
    ++at;
  }
  return true;
}

// A book written by the program from `deck`, in a directory of its own.
struct Book {
  ProcessResult run;
  std::string dir, deck, pdf;

  explicit Book(const std::string& deck_text, std::vector<std::string> args = {}) {
    dir = temp_dir();
    deck = dir + "/culvert.deck";
    pdf = dir + "/book.pdf";
    write_file(deck, deck_text);
    args.insert(args.end(), {"--pdf", pdf, deck});
    run = run_truv(args);
  }
  ~Book() { std::filesystem::remove_all(dir); }

  int pages() const {
    const ProcessResult r = run_process({"/usr/bin/qpdf", "--show-npages", pdf}, "");
    return r.status == 0 ? std::atoi(r.out.c_str()) : -1;
  }
  std::string text(int first, int last) const {
    return run_process({"/usr/bin/pdftotext", "-layout", "-f", std::to_string(first), "-l",
                        std::to_string(last), pdf, "-"},
                       "")
        .out;
  }
};

TEST(CalculationBook, IsACheckedPdfWithItsPagesForEveryOutcome) {
  struct Case {
    const char* name;
    std::string deck;
    int status;
    int pages;  // cover, report pages, drawing sheet
  } const cases[] = {
      {"ok", kTitle + kReferenceValues, 0, 4},
      {"skew stop", kTitle + "5 3 10 .5 .5 .5 3 30 60 1 1 100 10 1.5 1 1.5 4\n", 2, 3},
      {"refused", kTitle + "5 3 10 .5 .5 .5 1e6 60 60 1 1 100 10 1.5 0 -10 4\n", 5, 3},
  };
  for (const Case& c : cases) {
    const Book book(c.deck);
    EXPECT_EQ(book.run.status, c.status) << c.name << ": " << book.run.err;
    const ProcessResult check = run_process({"/usr/bin/qpdf", "--check", book.pdf}, "");
    EXPECT_EQ(check.status, 0) << c.name << ": " << check.out << check.err;
    ASSERT_EQ(book.pages(), c.pages) << c.name;
    const std::string total = std::to_string(c.pages);
    for (int p = 1; p <= c.pages; ++p) {
      const std::string footer = "page " + std::to_string(p) + " of " + total;
      EXPECT_NE(book.text(p, p).find(footer), std::string::npos) << c.name << ": " << footer;
    }
    // Every page renders.
    const std::string prefix = book.dir + "/page";
    const ProcessResult render =
        run_process({"/usr/bin/pdftoppm", "-r", "20", "-png", book.pdf, prefix}, "");
    EXPECT_EQ(render.status, 0) << c.name << ": " << render.err;
    int images = 0;
    for (const auto& e : std::filesystem::directory_iterator(book.dir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("page", 0) != 0) continue;
      ++images;
      EXPECT_EQ(read_file(e.path().string()).substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    }
    EXPECT_EQ(images, c.pages) << c.name;
  }
}

TEST(CalculationBook, ReadsBackTheReportsFiguresAndTheDrawingsLabels) {
  const Book book(read_file(TRUV_SOURCE_DIR "/examples/reference.deck"));
  ASSERT_EQ(book.run.status, 0) << book.run.err;
  // Every word and figure of the checked report, in its order, on the
  // report's two pages.
  std::string missing;
  EXPECT_TRUE(in_order(tokens(read_file(TRUV_SOURCE_DIR "/tests/golden/reference.report")),
                       tokens(book.text(2, 3)), &missing))
      << "not read back: " << missing;
  // The sheet: the section points and the plan's dimensions of the
  // reference culvert (LA = L / sin 60 + ..., as the report gives them).
  const std::vector<std::string> sheet = tokens(book.text(4, 4));
  for (const char* label : {"A0", "A01", "A11", "A1", "B0", "B11", "B1", "11.732", "8.268",
                            "6.000", "PLAN", "KEA0", "sheet", "1/1"}) {
    EXPECT_NE(std::find(sheet.begin(), sheet.end(), label), sheet.end()) << label;
  }
}

TEST(CalculationBook, NamesTheRunOnItsCoverAndTitleBlock) {
  // "truv 1.0.0", and the commit built from when it is known.
  const std::string version = tokens(run_truv({"--version"}).out).at(1);
  {
    const Book book(kTitle + kReferenceValues);
    const std::string cover = book.text(1, 1);
    for (const std::string& s : {std::string("BOOK TEST"), "truv " + version, book.deck,
                                 std::string("not recorded")}) {
      EXPECT_NE(cover.find(s), std::string::npos) << s << "\n" << cover;
    }
    EXPECT_EQ(cover.find("changed"), std::string::npos) << cover;
    EXPECT_NE(book.text(4, 4).find("constants: built-in"), std::string::npos);
  }
  // 951782400 s after 1970-01-01 is 2000-02-29 (30 years, 7 of them leap
  // years, and 59 days: 10957 + 59 days).
  setenv("SOURCE_DATE_EPOCH", "951782400", 1);
  const Book book(kTitle + kReferenceValues, {"--set", "GS=20"});
  unsetenv("SOURCE_DATE_EPOCH");
  const std::string cover = book.text(1, 1);
  EXPECT_NE(cover.find("2000-02-29"), std::string::npos) << cover;
  const std::vector<std::string> words = tokens(cover);
  // The GS row: value used, built-in value, and the mark.
  const auto gs = std::find(words.begin(), words.end(), "GS");
  ASSERT_NE(gs, words.end()) << cover;
  ASSERT_GE(words.end() - gs, 6);
  EXPECT_EQ(std::vector<std::string>(gs, gs + 6),
            (std::vector<std::string>{"GS", "20.000", "kN/m3", "19.000", "kN/m3", "changed"}));
  // Made again from the same deck in the same place, the same bytes: the
  // book holds no clock time of its own.
  setenv("SOURCE_DATE_EPOCH", "951782400", 1);
  const ProcessResult again =
      run_truv({"--set", "GS=20", "--pdf", book.dir + "/again.pdf", book.deck});
  unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(read_file(book.dir + "/again.pdf") == read_file(book.pdf));
  const std::string sheet = book.text(4, 4);
  EXPECT_NE(sheet.find("2000-02-29"), std::string::npos);
  EXPECT_NE(sheet.find("GS = 20 kN/m3 (built-in 19)"), std::string::npos) << sheet;
}

TEST(CalculationBook, IsWrittenWholeAndNeverOverTheDeck) {
  const std::string dir = temp_dir();
  const std::string deck = dir + "/culvert.deck";
  write_file(deck, kTitle + kReferenceValues);
  const ProcessResult over = run_truv({"--pdf", deck, deck});
  EXPECT_EQ(over.status, 64);
  EXPECT_NE(over.err.find("is the input deck"), std::string::npos) << over.err;
  EXPECT_EQ(read_file(deck), kTitle + kReferenceValues);
  EXPECT_EQ(run_truv({"--pdf", "-", deck}).status, 64);
  // A folder that does not exist: nothing written, and said so.
  const ProcessResult lost = run_truv({"--pdf", dir + "/no/such/book.pdf", deck});
  EXPECT_EQ(lost.status, 3);
  EXPECT_NE(lost.err.find("calculation book"), std::string::npos) << lost.err;
  EXPECT_EQ(lost.out, "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace truv::testing
