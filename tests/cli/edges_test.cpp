// What the program does where a user or a script trips: outputs that could
// destroy a file, decks that would never finish, numbers and options at
// their edges.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "cli/output_file.hpp"
#include "process.hpp"

namespace truv::testing {
namespace {

const std::string kTitle = "'EDGES'\nx\n";
const std::string kReferenceValues = "5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4\n";

std::string Read(const std::string& path) { return read_file(path); }

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The files left in a folder, by name.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFiles, DrawingOverTheInputDeckIsAUsageErrorAndWritesNothing) {
  const std::string dir = temp_dir();
  const std::string deck = dir + "/same.deck";
  write_file(deck, kTitle + kReferenceValues);
  std::filesystem::create_symlink(deck, dir + "/link.svg");
  // The same file by its name, through "./", and through a link.
  const std::string names[] = {deck, dir + "/./same.deck", dir + "/link.svg"};
  for (const std::string& svg : names) {
    const ProcessResult r = run_truv({"--svg", svg, deck});
    EXPECT_EQ(r.status, 64) << svg;
    EXPECT_EQ(r.out, "") << svg;
    EXPECT_NE(r.err.find("is the input deck"), std::string::npos) << r.err;
    EXPECT_EQ(Read(deck), kTitle + kReferenceValues) << svg;
  }
  std::filesystem::remove_all(dir);
}

// Inputs and outputs by every name that leads to them, the deck read from
// standard input or named: each refusal writes nothing and leaves every file
// as it was.  The shell line sets up the channels; $0 is the program and
// the test runs in the folder.
TEST(OutputFiles, DrawingOverAnInputOrAnotherOutputIsRefused) {
  const std::string deck_text = kTitle + kReferenceValues;
  struct Case {
    const char* name;
    const char* line;     // after cd to the folder
    const char* message;  // part of standard error
  } const cases[] = {
      {"the deck read from standard input", "\"$0\" --svg in.deck < in.deck > out",
       "is the input deck (read from standard input)"},
      {"/dev/stdin", "\"$0\" --svg /dev/stdin < in.deck > out", "is the input deck"},
      {"/dev/fd/0", "\"$0\" --svg /dev/fd/0 - < in.deck > out", "is the input deck"},
      {"a link to standard input", "\"$0\" --svg link.svg < in.deck > out", "is the input deck"},
      {"a pipe on standard input", "cat in.deck | \"$0\" --svg /dev/stdin > out",
       "is the input deck"},
      {"standard input besides a named deck", "\"$0\" --svg in.deck other.deck < in.deck > out",
       "is standard input"},
      {"/dev/stdout on a file", "\"$0\" --svg /dev/stdout in.deck > out",
       "is standard output, where the report goes (--svg - writes it in place of the report)"},
      {"/dev/fd/1 on a file", "\"$0\" --svg /dev/fd/1 in.deck > out", "is standard output"},
      {"/dev/stdout on a pipe",
       "s=$( { { \"$0\" --svg /dev/stdout in.deck; echo $? >&3; } | cat > out; } 3>&1 ); exit $s",
       "is standard output"},
      {"a link to standard output", "\"$0\" --svg out.svg in.deck > out", "is standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = temp_dir();
    write_file(dir + "/in.deck", deck_text);
    write_file(dir + "/other.deck", deck_text);
    std::filesystem::create_symlink("in.deck", dir + "/link.svg");
    std::filesystem::create_symlink("out", dir + "/out.svg");
    const ProcessResult r =
        run_process({"/bin/sh", "-c", std::string("cd \"$1\" && ") + c.line, TRUV_BINARY, dir}, "");
    EXPECT_EQ(r.status, 64) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Read(dir + "/in.deck"), deck_text);
    EXPECT_EQ(Read(dir + "/out"), "");
    EXPECT_EQ(Listing(dir),
              (std::vector<std::string>{"in.deck", "link.svg", "other.deck", "out", "out.svg"}));
    std::filesystem::remove_all(dir);
  }
}

// Standard output as the drawing: in the report's place it is written to
// the open stream, so a file behind it holds the drawing and nothing else;
// on a device nothing is lost and both are written as asked.
TEST(OutputFiles, DrawingOnStandardOutputGoesToTheOpenStream) {
  const std::string dir = temp_dir();
  const std::string deck = reference_deck_path();
  const std::string drawing = run_truv({"--svg", "-", deck}).out;
  ASSERT_NE(drawing.find("</svg>\n"), std::string::npos);
  const ProcessResult to_file = run_process(
      {"/bin/sh", "-c", "\"$0\" --svg - \"$1\" > \"$2\"", TRUV_BINARY, deck, dir + "/f"}, "");
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(Read(dir + "/f"), drawing);
  const ProcessResult appended = run_process(
      {"/bin/sh", "-c", "echo first > \"$2\"; \"$0\" --svg - \"$1\" >> \"$2\"", TRUV_BINARY, deck,
       dir + "/g"},
      "");
  EXPECT_EQ(appended.status, 0) << appended.err;
  EXPECT_EQ(Read(dir + "/g"), "first\n" + drawing);
  EXPECT_EQ(run_truv({"--svg", "/dev/stdout", deck}, "", "/dev/null").status, 0);
  std::filesystem::remove_all(dir);
}

// Names up to the file system's limit of 255 bytes, new and replaced: the
// temporary file beside them never needs a longer name.
TEST(OutputFiles, NamesOfEveryAllowedLengthAreWritten) {
  const std::string dir = temp_dir();
  for (const std::size_t length : {1u, 5u, 12u, 247u, 248u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = length < 5 ? std::string(length, 'b')
                                        : std::string(length - 4, 'a') + ".svg";
    const std::string svg = dir + "/" + name;
    for (const char* pass : {"new", "replaced"}) {
      SCOPED_TRACE(pass);
      const ProcessResult r = run_truv({"--svg", svg, reference_deck_path()});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(Read(svg).find("</svg>\n"), std::string::npos);
      EXPECT_EQ(Listing(dir), std::vector<std::string>{name});
    }
    std::filesystem::remove(svg);
  }
  std::filesystem::remove_all(dir);
}

// Two outputs are never one file, however they are named; the report's
// place is taken once.  Devices are exempt: nothing written there is lost.
TEST(OutputFiles, TwoOutputsOnOneFileAreRefused) {
  const std::string dir = temp_dir();
  write_file(dir + "/old.svg", "old");
  std::filesystem::create_symlink("old.svg", dir + "/link");
  struct Case {
    std::string first, second;
    bool refused;
  } const cases[] = {
      {dir + "/new.svg", dir + "/./new.svg", true},
      {dir + "/old.svg", dir + "/link", true},
      {"-", "-", true},
      {"-", "/dev/stdout", true},
      {dir + "/new.svg", dir + "/other.svg", false},
      {"/dev/null", "/dev/null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " " + c.second);
    const auto checked =
        check_outputs({{"--svg", c.first}, {"--pdf", c.second}}, reference_deck_path());
    if (c.refused) {
      ASSERT_TRUE(std::holds_alternative<std::string>(checked));
      EXPECT_NE(std::get<std::string>(checked).find("are the same file"), std::string::npos)
          << std::get<std::string>(checked);
    } else {
      ASSERT_TRUE(std::holds_alternative<CheckedOutputs>(checked));
      EXPECT_TRUE(std::get<CheckedOutputs>(checked).report_to_stdout);
    }
  }
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"link", "old.svg"}));
  std::filesystem::remove_all(dir);
}

// Decks with every line end give the report of their LF form byte for
// byte: no CR of the deck reaches it.
TEST(DeckInput, EveryLineEndGivesTheSameReport) {
  const std::string lf = "'CR\nTEST'\n\n5 3 10 .5 .5 .5 3 60 60\n1 1 100 10 1.5 1 1.5 4\n";
  const ProcessResult expected = run_truv({}, lf);
  ASSERT_EQ(expected.status, 0) << expected.err;
  ASSERT_NE(expected.out.find("CRTEST"), std::string::npos);
  for (const char* end : {"\r", "\r\n", "\r\r\n"}) {
    std::string deck;
    for (const char ch : lf) deck += ch == '\n' ? std::string(end) : std::string(1, ch);
    const ProcessResult r = run_truv({}, deck);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected.out) << "line ends " << (end[1] == 0 ? "CR" : end);
  }
}

TEST(OutputFiles, FailedDrawingLeavesTheOldFileAndNoTemporaryFile) {
  const std::string dir = temp_dir();
  const std::string svg = dir + "/culvert.svg";
  write_file(svg, "the previous drawing");
  // A file size limit of one block makes the drawing fail half written;
  // SIGXFSZ ignored, the write reports EFBIG instead of killing the program.
  const ProcessResult r =
      run_process({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" --svg \"$1\" \"$2\"",
                   TRUV_BINARY, svg, reference_deck_path()},
                  "");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("cannot write drawing"), std::string::npos) << r.err;
  EXPECT_EQ(Read(svg), "the previous drawing");
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"culvert.svg"});
  // A new file that fails is not made at all.
  const ProcessResult fresh =
      run_process({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" --svg \"$1\" \"$2\"",
                   TRUV_BINARY, dir + "/new.svg", reference_deck_path()},
                  "");
  EXPECT_EQ(fresh.status, 3) << fresh.err;
  EXPECT_NE(fresh.err.find("cannot write drawing"), std::string::npos) << fresh.err;
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"culvert.svg"});
  std::filesystem::remove_all(dir);
}

TEST(OutputFiles, DrawingReplacesItsTargetWholeAndKeepsItsPermissions) {
  const std::string dir = temp_dir();
  const std::string svg = dir + "/culvert.svg";
  write_file(svg, "old");
  chmod(svg.c_str(), 0640);
  const ProcessResult r = run_truv({"--svg", svg, reference_deck_path()});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string text = Read(svg);
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_NE(text.find("</svg>\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(svg.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"culvert.svg"});
  // --svg - puts the same drawing on standard output instead of the report.
  const ProcessResult piped = run_truv({"--svg", "-", reference_deck_path()});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, text);
  EXPECT_EQ(run_truv({"--svg", "-", "--format", "json", reference_deck_path()}).status, 64);
  std::filesystem::remove_all(dir);
}

// Decks whose wheel-load levels on the wing wall could not be summed in
// bounded time: refused with the cause, at once, in every output form.
TEST(BoundedTime, DecksWhoseWheelLoadLevelsNeverEndAreRefused) {
  struct Case {
    const char* name;
    const char* values;
    const char* cause;
  } const cases[] = {
      {"MN negative, huge cover", "5 3 10 .5 .5 .5 1e6 60 60 1 1 100 10 1.5 0 -10 4", "MN is -10"},
      {"MN negative, large cover", "5 3 10 .5 .5 .5 1e5 60 60 1 1 100 10 1.5 .2 -8 4",
       "MN is -8"},
  };
  for (const Case& c : cases) {
    const std::string deck = kTitle + c.values + "\n";
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult text = run_truv({}, deck);
    // A bound against a hang, far above the milliseconds it takes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
    EXPECT_EQ(text.status, 5) << c.name;
    EXPECT_EQ(text.out, "") << c.name;
    EXPECT_NE(text.err.find(c.cause), std::string::npos) << c.name << ": " << text.err;
    EXPECT_NE(text.err.find("refused"), std::string::npos) << text.err;
    const ProcessResult json = run_truv({"--format", "json"}, deck);
    EXPECT_EQ(json.status, 5) << c.name;
    EXPECT_NE(json.out.find("\"status\": \"refused\""), std::string::npos) << json.out;
    const ProcessResult sweep = run_truv({"--sweep", "B=5:6:1", "--columns", "PD"}, deck);
    EXPECT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_EQ(sweep.out, "B,status,PD\n5,refused,\n6,refused,\n") << c.name;
  }
  // A huge cover whose wheel-load sums settle early runs (its NNW of 0 is
  // outside the method: status 7); one whose sums keep changing past the
  // budget of level sums is refused too.
  const ProcessResult settles =
      run_truv({}, kTitle + "5 3 10 .5 .5 .5 3e8 60 60 1 1 100 10 1.5 0 1.5 4\n");
  EXPECT_EQ(settles.status, 7) << settles.err;
  const ProcessResult slow =
      run_truv({}, kTitle + "5 3 10 .5 .5 .5 3e6 60 60 1 1 100 10 1.5 .5 1.5 4\n");
  EXPECT_EQ(slow.status, 5);
  EXPECT_NE(slow.err.find("do not settle within 4000000 level sums"), std::string::npos) << slow.err;
}

TEST(CommandLine, EdgesOfNumbersAndOptionsAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } const cases[] = {
      {{"--sweep", "D=0:1:0.5", "--columns", ""}, "--columns needs at least one column name"},
      {{"--sweep", "D=0:1:0.5", "--columns="}, "--columns needs at least one column name"},
      {{"--sweep", "D=0:1:0.5", "--columns", ","}, "empty column name"},
      {{"--sweep", "D=0:1:1e39"}, "STEP '1e39' is beyond the single-precision range"},
      {{""}, "the input deck name is empty"},
      {{"--sweep", "D=0:1:0.5", "--max-runs", "1000000000001"}, "from 1 to 1000000000000"},
      {{"--set", "GS=0x10"}, "'0x10' is not a number"},
      {{"--set", "GS=inf"}, "'inf' is not a number"},
      {{"--set", "GS=1e39"}, "beyond the single-precision range"},
      {{"--sweep", "D=0:1:0.5", "--part", "3/2"}, "1 <= K <= N"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = run_truv(c.args, kTitle + kReferenceValues);
    std::string shown;
    for (const std::string& a : c.args) shown += "'" + a + "' ";
    EXPECT_EQ(r.status, 64) << shown << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << r.err;
    EXPECT_EQ(r.out, "") << shown;
  }
}

TEST(CommandLine, SetReadsNumbersAsTheDeckDoes) {
  // 1.5D1 is 15 in a deck; so it is for --set.
  const ProcessResult d = run_truv({"--format", "json", "--set", "GS=1.5D1"}, kTitle + kReferenceValues);
  const ProcessResult e = run_truv({"--format", "json", "--set", "GS=15"}, kTitle + kReferenceValues);
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_NE(d.out.find("\"GS\": {\"value\": 15,"), std::string::npos);
  EXPECT_EQ(d.out, e.out);
}

TEST(Sweeps, ThreadsBeyondTheProcessorsGiveTheSameTable) {
  const std::vector<std::string> grid = {"--sweep", "D=0:4:0.25", "--sweep", "SITA=40:90:10",
                                         "--columns", "RSH,PD,A0PY"};
  std::vector<std::string> one = grid, many = grid;
  one.insert(one.end(), {"--jobs", "1"});
  many.insert(many.end(), {"--jobs", "4096"});
  const ProcessResult a = run_truv(one, kTitle + kReferenceValues);
  const ProcessResult b = run_truv(many, kTitle + kReferenceValues);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(std::count(a.out.begin(), a.out.end(), '\n'), 1 + 17 * 6);
}

TEST(Sweeps, PartsInOrderAreTheWholeSweep) {
  const std::vector<std::string> grid = {"--sweep", "D=0:2:0.5", "--sweep", "NN=1:2:0.5",
                                         "--columns", "RSH"};
  const std::string whole = run_truv(grid, kTitle + kReferenceValues).out;
  std::string joined;
  for (int k = 1; k <= 4; ++k) {
    std::vector<std::string> args = grid;
    args.insert(args.end(), {"--part", std::to_string(k) + "/4"});
    const std::string part = run_truv(args, kTitle + kReferenceValues).out;
    // Every part has the header; the rows follow it.
    const std::size_t header_end = part.find('\n') + 1;
    if (k == 1) joined = part.substr(0, header_end);
    joined += part.substr(header_end);
  }
  EXPECT_EQ(joined, whole);
}

}  // namespace
}  // namespace truv::testing
