// `truv --batch FILE`: a table of decks over a base deck, each row the
// single run of its deck; the grid of a sweep given as a batch is the
// sweep; the errors of a table name where and which column.  And a sweep
// on many threads under a memory limit, which must end as on one thread.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <truv/truv.hpp>

#include "process.hpp"

namespace truv::testing {
namespace {

const std::string kFixture = std::string(TRUV_SOURCE_DIR) + "/tests/cli/batch/culverts.csv";

// The fields of a CSV line whose only quoted field is the first.
std::vector<std::string> fields(const std::string& line) {
  if (line.empty() || line[0] != '"') return split(line, ',');
  const std::size_t close = line.find("\",");
  std::vector<std::string> f = split(line.substr(close + 2), ',');
  f.insert(f.begin(), line.substr(1, close - 1));
  return f;
}

float number(const std::string& text) {
  float v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << "'" << text << "'";
  return v;
}

bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string write_temp(const std::string& name, const std::string& bytes) {
  const std::string path = temp_dir() + "/" + name;
  write_file(path, bytes);
  return path;
}

TEST(Batch, EachRowIsTheSingleRunOfItsDeck) {
  // The fixture's rows as decks: the reference deck with D, SITA, PHAI and
  // GS replaced.
  struct Row {
    const char* title;
    float D, SITA, PHAI, GS;
  } const rows[] = {
      {"Reference, as in the report", 3.0f, 60.0f, 30.0f, 19.0f},
      {"Shallow", 0.5f, 60.0f, 30.0f, 19.0f},
      {"Square and deep", 6.0f, 90.0f, 35.0f, 18.0f},
      {"Stopped by the skew check", 3.0f, 20.0f, 30.0f, 19.0f},
      {"Loose fill", 3.0f, 60.0f, 25.0f, 17.5f},
  };
  const std::vector<std::string> columns = {"PD", "RSH", "A0PY(1)", "EQIVM"};
  const ProcessResult r =
      run_truv({"--batch", kFixture, "--columns", "PD,RSH,A0PY(1),EQIVM", "--jobs", "3",
                reference_deck_path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = split(r.out, '\n');
  ASSERT_EQ(lines.size(), 1u + std::size(rows) + 1u);  // the last line ends
  EXPECT_EQ(lines[0], "title,D,SITA,PHAI,GS,status,PD,RSH,A0PY(1),EQIVM");
  EXPECT_EQ(lines[1].rfind("\"Reference, as in the report\",3,60,30,19,ok,170.99965,", 0), 0u)
      << lines[1];

  const DeckResult base = read_deck_file(reference_deck_path());
  ASSERT_TRUE(std::holds_alternative<Deck>(base));
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    const Row& row = rows[k];
    Deck deck = std::get<Deck>(base);
    set_title(deck, row.title);
    deck.D = row.D;
    deck.SITA = row.SITA;
    Constants constants;
    constants.PHAI = row.PHAI;
    constants.GS = row.GS;
    const Result single = calculate(deck, constants);

    const std::vector<std::string> f = fields(lines[1 + k]);
    ASSERT_EQ(f.size(), 5u + 1u + columns.size()) << lines[1 + k];
    EXPECT_EQ(f[0], row.title);
    EXPECT_EQ(number(f[1]), row.D);
    EXPECT_EQ(number(f[4]), row.GS);
    if (single.outcome() == Outcome::kSkewStop) {
      EXPECT_EQ(f[5], "skew-check-stop");
      for (std::size_t c = 0; c < columns.size(); ++c) EXPECT_EQ(f[6 + c], "");
      continue;
    }
    EXPECT_EQ(f[5], "ok") << row.title;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      EXPECT_TRUE(same(number(f[6 + c]), single[columns[c]]))
          << row.title << " " << columns[c] << ": " << f[6 + c] << " vs " << single[columns[c]];
    }
  }
}

// The rows of a grid, written out as a batch in grid order, are the sweep
// byte for byte, also with chosen columns and constants, and a part of them
// on several threads.
TEST(Batch, TheGridOfASweepAsABatchIsTheSweep) {
  std::string table = "SITA,D\n";
  for (const char* sita : {"30", "50", "70", "90"}) {
    for (const char* d : {"0", "2", "4", "6"}) table += std::string(sita) + "," + d + "\n";
  }
  const std::string path = write_temp("grid.csv", table);
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--part", "2/3", "--jobs", "4"},
        std::vector<std::string>{"--columns", "A0PY,PD", "--set", "K0=0.45"}}) {
    std::vector<std::string> batch = {"--batch", path, reference_deck_path()};
    std::vector<std::string> sweep = {"--sweep", "SITA=30:90:20", "--sweep", "D=0:6:2",
                                      reference_deck_path()};
    batch.insert(batch.end(), extra.begin(), extra.end());
    sweep.insert(sweep.end(), extra.begin(), extra.end());
    const ProcessResult b = run_truv(batch);
    const ProcessResult s = run_truv(sweep);
    ASSERT_EQ(b.status, 0) << b.err;
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(b.out, s.out);
    if (extra.empty()) {
      EXPECT_NE(b.out.find("skew-check-stop"), std::string::npos);
    }
  }
}

TEST(Batch, ErrorsNameTheLineTheColumnAndTheHeader) {
  struct Case {
    const char* table;
    const char* message;  // after "FILE:"
  } const cases[] = {
      {"D,SITA\n3,abc\n", "2:3: column 'SITA': 'abc' is not a number"},
      {"D,SITA\n3,1e39\n", "2:3: column 'SITA': '1e39' is beyond the single-precision range"},
      {"D,SITA\n3,\n", "2:3: column 'SITA': no value"},
      {"D,SITA\n3\n", "2:2: the row ends before column 'SITA'"},
      {"D,SITA\n3,60,1\n", "2:6: more fields than the header's 2 columns"},
      {"D,DEPTH\n3,4\n", "1:3: column 'DEPTH' is neither a deck quantity nor a constant"},
      {"D,SITA,D\n3,4,5\n", "1:8: column 'D' is given twice"},
      {"D,,SITA\n", "1:3: the header has an empty column name"},
      {"title,D\n\"North,3\n", "2:1: the quote that begins this field is not closed on its line"},
      {"title,D\nNo\"rth,3\n", "2:3: a quote inside a field that does not begin with one"},
      {"title,D\n\"North\" x,3\n", "2:9: a quoted field must be followed by a comma"},
      {"D\r\n1\r\n2\r\nx\r\n", "4:1: column 'D': 'x' is not a number"},
      {"D\r1\r2\rx\r", "4:1: column 'D': 'x' is not a number"},
      {"", "the batch is empty"},
  };
  for (const Case& c : cases) {
    const std::string path = write_temp("table.csv", c.table);
    const ProcessResult r = run_truv({"--batch", path, reference_deck_path()});
    EXPECT_EQ(r.status, 255) << c.table;
    EXPECT_EQ(r.out, "") << c.table;
    const std::string want = "truv: " + path + (c.table[0] == '\0' ? ": " : ":") + c.message;
    EXPECT_EQ(r.err.rfind(want, 0), 0u) << c.table << "\n" << r.err;
  }
  // More rows than --max-runs are refused before any runs.
  const std::string path = write_temp("rows.csv", "D\n1\n2\n3\n");
  const ProcessResult r = run_truv({"--batch", path, "--max-runs", "2", reference_deck_path()});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find(":4:1: the batch has more than 2 rows; --max-runs 2 is the limit"),
            std::string::npos)
      << r.err;
}

TEST(Batch, TableFromStandardInputAndWrongCombinations) {
  const std::string table = "D\n3\n";
  const ProcessResult in = run_truv({"--batch", "-", "--columns", "PD", reference_deck_path()}, table);
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out, "D,status,PD\n3,ok,170.99965\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } const cases[] = {
      {{"--batch", "-"}, "name the base deck's file"},
      {{"--batch", "t.csv", "--sweep", "D=0:1:1"}, "cannot be combined with --sweep"},
      {{"--batch", "t.csv", "--format", "json"}, "cannot be combined with --format"},
      {{"--batch", "t.csv", "--svg", "x.svg"}, "cannot be combined with --svg"},
      {{"--batch", ""}, "--batch needs a file name"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = run_truv(c.args, table);
    EXPECT_EQ(r.status, 64) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const ProcessResult missing = run_truv({"--batch", "/nonexistent/t.csv", reference_deck_path()});
  EXPECT_EQ(missing.status, 255);
  EXPECT_NE(missing.err.find("cannot open the batch '/nonexistent/t.csv'"), std::string::npos);
}

// 1,573 runs under an address-space limit of about 20 MB: on as many
// threads as there are processors the sweep gives the table of one thread
// (the threads that cannot have memory stop; the others go on).
TEST(Sweeps, ManyThreadsShortOfMemoryEndAsOneThread) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#endif
  auto limited = [](const char* jobs) {
    return run_process({"/bin/sh", "-c", "ulimit -v 20000; exec \"$0\" \"$@\"", TRUV_BINARY,
                        "--sweep", "SITA=30:90:0.5", "--sweep", "D=0:6:0.5", "--jobs", jobs,
                        reference_deck_path()},
                       "");
  };
  const ProcessResult one = limited("1");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 1 + 121 * 13);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ProcessResult many = limited("64");
    EXPECT_EQ(many.status, one.status) << many.err;
    EXPECT_EQ(many.out, one.out);
  }
}

}  // namespace
}  // namespace truv::testing
