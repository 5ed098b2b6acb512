// The program against hostile input and a hostile output channel: huge and
// binary decks are run or refused with one clear message, in memory that
// does not grow with the input; a report that cannot be written whole ends
// with a message and status 3, never with a silent death from SIGPIPE.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "child.hpp"
#include "cli/process.hpp"

namespace truv {
namespace {

using testing::ChildResult;
using namespace std::string_literals;

const std::string kNumbers = "5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4\n";
const std::string kDeck = "'T'\nx\n" + kNumbers;
// Large enough that holding the input, or one line of it, would show in the
// peak memory; small enough to write and read in well under a second.
constexpr std::size_t kBig = std::size_t{16} << 20;
// What a run may need beyond a normal one, whatever the input.
constexpr long kMemoryBoundKb = 4096;

bool printable_line(const std::string& s) {
  if (s.empty() || s.back() != '\n') return false;
  return std::all_of(s.begin(), s.end() - 1,
                     [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
}

// A deck file in a temporary directory of its own.
class DeckFile {
 public:
  explicit DeckFile(const std::function<void(std::ofstream&)>& write)
      : dir_(testing::temp_dir()), path_(dir_ + "/deck") {
    std::ofstream out(path_, std::ios::binary);
    write(out);
  }
  explicit DeckFile(const std::string& bytes)
      : DeckFile([&](std::ofstream& out) { out << bytes; }) {}
  ~DeckFile() { std::filesystem::remove_all(dir_); }
  const std::string& path() const { return path_; }
  std::size_t size() const { return std::filesystem::file_size(path_); }

 private:
  std::string dir_;
  std::string path_;
};

void repeat(std::ofstream& out, const std::string& piece, std::size_t bytes) {
  std::string block;
  while (block.size() < 65536) block += piece;
  for (std::size_t n = 0; n < bytes; n += block.size()) out << block;
}

// Runs the deck on standard input with standard output on a file; returns
// the result and the output.
ChildResult run_deck(const DeckFile& deck, std::string& out,
                     const std::vector<std::string>& args = {}) {
  const std::string dir = testing::temp_dir();
  ChildResult r = testing::run_to(args, deck.path(), dir + "/out");
  out = testing::read_file(dir + "/out");
  std::filesystem::remove_all(dir);
  return r;
}

// The peak memory of a normal run, against which the large inputs are held.
long baseline_rss_kb() {
  static const long kb = [] {
    std::string out;
    return run_deck(DeckFile(kDeck), out).max_rss_kb;
  }();
  return kb;
}

struct LargeCase {
  const char* name;
  std::function<void(std::ofstream&)> write;
  int status;
  std::string in_message;  // for status 255: a piece of the one-line message
};

TEST(HugeInput, RunsOrStopsWithOneMessageInBoundedMemory) {
  const LargeCase cases[] = {
      {"title line continuing after the title",
       [](std::ofstream& o) {
         o << "'T' ";
         repeat(o, "rest of the line is ignored ", kBig);
         o << "\nx\n" << kNumbers;
       },
       0, ""},
      {"title of many megabytes",
       [](std::ofstream& o) {
         o << "'";
         repeat(o, "A", kBig);
         o << "'\nx\n" << kNumbers;
       },
       0, ""},
      {"title never closed",
       [](std::ofstream& o) {
         o << "'";
         repeat(o, "A", kBig);
       },
       255, "closing apostrophe is missing"},
      {"second record of many megabytes",
       [](std::ofstream& o) {
         o << "'T'\n";
         repeat(o, "second record ", kBig);
         o << "\n" << kNumbers;
       },
       0, ""},
      {"no line end at all",
       [](std::ofstream& o) {
         o << "'T' ";
         repeat(o, "5 3 10 .5 .5 ", kBig);
       },
       255, "standard input:1:"},
      {"millions of blank lines before the title and between the values",
       [](std::ofstream& o) {
         repeat(o, "\n", 1 << 20);
         o << "'T'\nx\n5 3 10";
         repeat(o, " \r\n", 8 << 20);
         o << ".5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4\n";
       },
       0, ""},
      {"two million numbers after the seventeenth",
       [](std::ofstream& o) {
         o << kDeck;
         repeat(o, "1.5 2*7 ", 8 << 20);
       },
       0, ""},
      {"a number of many megabytes",
       [](std::ofstream& o) {
         o << "'T'\nx\n5 3 ";
         repeat(o, "1", kBig);
       },
       255, "value 3 of 17 (L): '1111"},
  };
  const long baseline = baseline_rss_kb();
  for (const LargeCase& c : cases) {
    const DeckFile deck(c.write);
    std::string out;
    const ChildResult r = run_deck(deck, out);
    ASSERT_FALSE(r.hung) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "") << c.name;
      EXPECT_NE(out.find("SKEW CULVERT NO SEKKEI"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(out, "") << c.name;
      EXPECT_TRUE(printable_line(r.err)) << c.name << ": " << r.err.substr(0, 200);
      EXPECT_LT(r.err.size(), 300u) << c.name;
      EXPECT_NE(r.err.find(c.in_message), std::string::npos) << c.name << ": " << r.err;
    }
    // Every deck here is 8 MB or more: holding the input, or one line of
    // it, would cost at least that.
    ASSERT_GE(deck.size(), std::size_t{8} << 20) << c.name;
    EXPECT_LT(r.max_rss_kb - baseline, kMemoryBoundKb)
        << c.name << ": peak " << r.max_rss_kb << " kB against " << baseline << " kB";
  }
}

TEST(HugeInput, TitleIsCutToItsFirst80Characters) {
  const DeckFile deck([](std::ofstream& o) {
    o << "'";
    repeat(o, "0123456789", kBig);
    o << "'\nx\n" << kNumbers;
  });
  std::string out;
  const ChildResult r = run_deck(deck, out);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string title = " ";
  for (int i = 0; i < 8; ++i) title += "0123456789";
  // Written with one leading blank, then the line end, on both pages.
  const std::string line = "\r\n" + title + "\r\n";
  const std::size_t first = out.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out.find(line, first + 1), std::string::npos);
}

TEST(HugeInput, NumbersAfterTheSeventeenthDoNotChangeTheReport) {
  std::string plain, padded;
  ASSERT_EQ(run_deck(DeckFile(kDeck), plain).status, 0);
  const DeckFile deck([](std::ofstream& o) {
    o << kDeck;
    repeat(o, "abc 1e99 / ,, 3* ", kBig);
  });
  const ChildResult r = run_deck(deck, padded);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(padded, plain);
}

TEST(BinaryInput, ControlAndHighBytesAreRunOrRefusedWithAPrintableMessage) {
  struct Case {
    const char* name;
    std::string deck;
    int status;
    std::string message;  // the whole of standard error
  } const cases[] = {
      {"NUL among the numbers", "'T'\nx\n5 3 \0 .5\n"s, 255,
       "truv: standard input:3:5: value 3 of 17 (L): '\\x00' is not a number\n"},
      {"high bytes in a value", "'T'\nx\n5 3 10 .5 .5 .5 3 \xff\xfe" "60\n", 255,
       "truv: standard input:3:19: value 8 of 17 (SITA): '\\xff\\xfe60' is not a number\n"},
      {"escape and bell in a value", "'T'\nx\n\x1b[2J\x07\n", 255,
       "truv: standard input:3:1: value 1 of 17 (B): '\\x1b[2J\\x07' is not a number\n"},
      {"NUL before the title", "\0'T'\nx\n"s + kNumbers, 255,
       "truv: standard input:1:1: the title must be enclosed in apostrophes\n"},
      {"NUL, CR and high bytes in the title", "'A\0B\r\xff'\nx\n"s + kNumbers, 0,
       ""},
      {"binary second record", "'T'\n\0\xff\x01\x1a\x7f\n"s + kNumbers, 0, ""},
      // A CR ends the second record like any line end: what follows it is
      // the first value.
      {"CR inside the second record", "'T'\n\0\xff\r\x01\x7f\n"s + kNumbers, 255,
       "truv: standard input:3:1: value 1 of 17 (B): '\\x01\\x7f' is not a number\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    const ChildResult r = run_deck(DeckFile(c.deck), out);
    ASSERT_FALSE(r.hung) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.err, c.message) << c.name;
    EXPECT_EQ(out.empty(), c.status != 0) << c.name;
  }
}

TEST(BinaryInput, RandomBytesAreRefusedWithOnePrintableLine) {
  std::mt19937 random(20240501);
  for (int round = 0; round < 8; ++round) {
    std::string bytes(1 << 18, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xff);
    // Half the rounds open a title, so that the reader gets past its start
    // and meets the bytes inside and after it.
    if (round % 2 == 0) bytes[0] = '\'';
    std::string out;
    const ChildResult r = run_deck(DeckFile(bytes), out);
    ASSERT_FALSE(r.hung) << round;
    EXPECT_EQ(r.signal, 0) << round;
    if (r.status == 255) {
      EXPECT_EQ(out, "") << round;
      EXPECT_TRUE(printable_line(r.err)) << round << ": " << r.err;
    } else {
      // The rare deck that reads: a report and nothing worse than a warning.
      EXPECT_LE(r.status, 2) << round << ": " << r.err;
    }
  }
}

// --- The output channel --------------------------------------------------

std::string reference_deck() { return testing::reference_deck_path(); }

struct OutputCase {
  const char* name;
  std::vector<std::string> args;
  std::string deck;  // standard input
};

std::vector<OutputCase> output_cases() {
  return {
      {"text report", {reference_deck()}, ""},
      {"JSON document", {"--format", "json", reference_deck()}, ""},
      {"help", {"--help"}, ""},
      {"version", {"--version"}, ""},
      {"skew stop", {}, "'T'\nx\n5 3 10 .5 .5 .5 3 30 60 1 1 100 10 1.5 1 1.5 4\n"},
      {"skew stop as JSON", {"--format=json"}, "'T'\nx\n5 3 10 .5 .5 .5 3 30 60 1 1 100 10 1.5 1 1.5 4\n"},
  };
}

void expect_output_failure(const ChildResult& r, const std::string& name) {
  ASSERT_FALSE(r.hung) << name;
  EXPECT_EQ(r.signal, 0) << name << ": killed by signal " << r.signal;
  EXPECT_EQ(r.status, 3) << name << ": " << r.err;
  EXPECT_EQ(r.err.rfind("truv: cannot write", 0), 0u) << name << ": " << r.err;
}

TEST(CheckedOutput, FullDeviceGivesAMessageAndStatus3InEveryMode) {
  for (const OutputCase& c : output_cases()) {
    const DeckFile deck(c.deck);
    const ChildResult r = testing::run_to(c.args, deck.path(), "/dev/full");
    expect_output_failure(r, c.name);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << c.name << ": " << r.err;
  }
}

TEST(CheckedOutput, DrawingOnAFullDeviceGivesAMessageAndStatus3) {
  std::string out;
  const ChildResult r =
      run_deck(DeckFile(""), out, {"--svg", "/dev/full", reference_deck()});
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "truv: cannot write drawing '/dev/full': No space left on device\n");
}

// A pipe whose reader has gone before the program writes anything.
TEST(CheckedOutput, PipeClosedBeforeTheFirstWriteGivesStatus3NotSigpipe) {
  for (const OutputCase& c : output_cases()) {
    const DeckFile deck(c.deck);
    int p[2];  // close-on-exec: the child must hold only the write end
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    close(p[0]);
    const testing::Child child = testing::start_truv(c.args, deck.path(), p[1]);
    close(p[1]);
    const ChildResult r = testing::finish(child);
    expect_output_failure(r, c.name);
    EXPECT_NE(r.err.find("Broken pipe"), std::string::npos) << c.name << ": " << r.err;
  }
}

// A reader that takes the first few bytes and goes away.  The pipe holds one
// page, so a document longer than that cannot have been written whole when
// the reader leaves; a shorter one may have been, and then the run is fine.
TEST(CheckedOutput, ReaderLeavingEarlyGivesStatus3OrACompleteRun) {
  for (const OutputCase& c : output_cases()) {
    const DeckFile deck(c.deck);
    std::string whole;
    const int normal_status = run_deck(deck, whole, c.args).status;

    int p[2];  // close-on-exec: the child must hold only the write end
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    ASSERT_GT(fcntl(p[1], F_SETPIPE_SZ, 4096), 0);
    const testing::Child child = testing::start_truv(c.args, deck.path(), p[1]);
    close(p[1]);
    const std::string got = testing::read_some(p[0], 16);
    close(p[0]);
    const ChildResult r = testing::finish(child);

    EXPECT_EQ(got, whole.substr(0, got.size())) << c.name;
    if (whole.size() > 4096 + got.size()) {
      expect_output_failure(r, c.name);
    } else {
      ASSERT_FALSE(r.hung) << c.name;
      EXPECT_EQ(r.signal, 0) << c.name;
      EXPECT_TRUE(r.status == normal_status || r.status == 3) << c.name << ": " << r.status;
    }
  }
}

}  // namespace
}  // namespace truv
