// Benchmarks: the whole calculation of one deck (the reference deck and a
// fixed set of varied decks), the trial-wedge search of the wing walls (as
// prepared and as written), the results report, the JSON document, the
// check of one printed report, a sweep row, a sweep of 100,000 decks on 1,
// 2, 4 and all threads and one of 1,000,000 decks on all threads, the same
// 100,000 decks as a batch beside the sweep, and a whole single-deck process
// beside a one-line static program.
//
//     cmake --preset bench && cmake --build --preset bench
//     build/bench/bench/truv_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <truv/check.hpp>
#include <truv/sweep.hpp>

#include "loads/loads.hpp"
#include "json/json.hpp"
#include "report/quantities.hpp"
#include "report/report.hpp"
#include "cli/options.hpp"
#include "cli/sweep_command.hpp"
#include "run/truv.hpp"
#include "support.hpp"
#include "sweep/deck_generator.hpp"
#include "sweep/csv.hpp"
#include "sweep/pool.hpp"

namespace {

using truv::testing::DeckCase;

void BM_ReferenceDeck(benchmark::State& state) {
  const truv::Deck deck = truv::testing::reference_deck();
  for (auto _ : state) {
    truv::Calculation r = truv::calculate_design(deck);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ReferenceDeck)->Repetitions(9)->ReportAggregatesOnly(true);

// The decks of the result checksums: every branch of the calculation, and
// 320 random decks, a quarter of them with other constants.
const std::vector<DeckCase>& varied_decks() {
  static const std::vector<DeckCase> decks = [] {
    std::vector<DeckCase> d = truv::testing::branch_cases();
    const std::vector<DeckCase> r = truv::testing::random_cases(320);
    d.insert(d.end(), r.begin(), r.end());
    return d;
  }();
  return decks;
}

void BM_VariedDecks(benchmark::State& state) {
  const std::vector<DeckCase>& decks = varied_decks();
  std::size_t i = 0;
  for (auto _ : state) {
    const DeckCase& c = decks[i];
    truv::Calculation r = truv::calculate_design(c.deck, c.constants);
    benchmark::DoNotOptimize(r);
    if (++i == decks.size()) i = 0;
  }
}
BENCHMARK(BM_VariedDecks)->Repetitions(9)->ReportAggregatesOnly(true);

// The wing-wall stage of the reference deck: 21 trial-wedge searches and
// four wheel lines.
void BM_WingWallStage(benchmark::State& state) {
  const truv::Design prepared = truv::testing::prepared(truv::testing::reference_deck());
  for (auto _ : state) {
    truv::Design d = prepared;
    truv::PVV(d);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_WingWallStage);

// The 21 trial-wedge searches of the reference deck's wing wall, each
// evaluating every plane as written: what the stage cost before.
void BM_TrialWedgeSearchAsWritten(benchmark::State& state) {
  const truv::Design d = truv::testing::prepared(truv::testing::reference_deck());
  // The section heights of the stage: x / MN + HW1 at x = i LW / 20.
  float zw[21];
  for (int i = 0; i <= 20; ++i) {
    truv::Real x, z;
    x = static_cast<truv::Ext>(i) * truv::Real(0.2f);
    z = x / d.comb.MN + d.comb.HW1;
    zw[i] = z.f();
  }
  for (auto _ : state) {
    for (const float h : zw) {
      truv::Real ph;
      truv::DOATUD(d, h, ph);
      benchmark::DoNotOptimize(ph);
    }
  }
}
BENCHMARK(BM_TrialWedgeSearchAsWritten)->Unit(benchmark::kMicrosecond);

void BM_Report(benchmark::State& state) {
  const truv::Calculation r = truv::calculate_design(truv::testing::reference_deck());
  for (auto _ : state) {
    std::string report = truv::SS(r);
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_Report);

void BM_JsonDocument(benchmark::State& state) {
  const truv::Calculation r = truv::calculate_design(truv::testing::reference_deck());
  for (auto _ : state) {
    std::string doc = truv::json_document(r);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_JsonDocument);

// `truv check` of one report: reading it back, the calculation of the
// rebuilt deck and the comparison of its 191 fields.
void BM_CheckReport(benchmark::State& state) {
  const std::string report = truv::SS(truv::calculate_design(truv::testing::reference_deck()));
  for (auto _ : state) {
    truv::ReportCheck c = truv::check_report(report);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_CheckReport);

// The result part of a sweep row of every column for the reference deck:
// the status and 230 numbers, without the calculation.
void BM_SweepRow(benchmark::State& state) {
  const truv::Calculation r = truv::calculate_design(truv::testing::reference_deck());
  truv::TableLayout layout;
  std::vector<float> values;
  for (const truv::ReportQuantity& q : truv::report_quantities()) {
    layout.columns.push_back(q.key());
    values.push_back(q.value(r));
  }
  truv::TableRow row;
  row.status = truv::row_status(r);
  row.values = values.data();
  std::vector<char> text(truv::csv_row_capacity(layout));
  for (auto _ : state) {
    char* end = truv::put_csv_row(text.data(), layout, row);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SweepRow);

// A sweep of the reference deck over `sweeps` (`decks` runs), every column,
// written to /dev/null, on `jobs` threads (0: one per core).
void RunSweep(benchmark::State& state, std::vector<std::string> sweeps, double decks, int jobs) {
  truv::Options o;
  o.sweeps = std::move(sweeps);
  o.jobs = jobs;
  std::FILE* sink = std::fopen("/dev/null", "w");
  std::FILE* err = std::fopen("/dev/null", "w");
  const truv::Deck deck = truv::testing::reference_deck();
  for (auto _ : state) {
    if (truv::run_sweep_command(deck, o, sink, err) != 0) state.SkipWithError("the sweep failed");
  }
  std::fclose(sink);
  std::fclose(err);
  state.counters["decks/s"] =
      benchmark::Counter(decks * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// 100 covers x 100 slopes x 10 wing-wall angles.  Argument: the threads.
void BM_Sweep(benchmark::State& state) {
  RunSweep(state, {"D=0:9.9:0.1", "NN=0.5:5.45:0.05", "WSITA=30:75:5"}, 1e5,
           static_cast<int>(state.range(0)));
}
BENCHMARK(BM_Sweep)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 1,000,000 decks: 100 covers x 100 slopes x 100 wing-wall angles, on one
// thread per core.
void BM_SweepMillion(benchmark::State& state) {
  RunSweep(state, {"D=0:9.9:0.1", "NN=0.5:5.45:0.05", "WSITA=30:79.5:0.5"}, 1e6, 0);
}
BENCHMARK(BM_SweepMillion)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decks of BM_Sweep's grid (100 covers x 100 slopes x 10 wing-wall
// angles), in grid order.
const truv::BatchRequest& grid_batch() {
  static const truv::BatchRequest batch = [] {
    truv::BatchRequest b;
    const truv::SweepAxis axes[] = {
        std::get<truv::SweepAxis>(truv::SweepAxis::parse("D=0:9.9:0.1")),
        std::get<truv::SweepAxis>(truv::SweepAxis::parse("NN=0.5:5.45:0.05")),
        std::get<truv::SweepAxis>(truv::SweepAxis::parse("WSITA=30:75:5"))};
    truv::BatchDeck row{truv::testing::reference_deck(), truv::Constants{}};
    for (std::int64_t i = 0; i < axes[0].count(); ++i) {
      for (std::int64_t j = 0; j < axes[1].count(); ++j) {
        for (std::int64_t k = 0; k < axes[2].count(); ++k) {
          axes[0].apply(axes[0].value(i), row.deck, row.constants);
          axes[1].apply(axes[1].value(j), row.deck, row.constants);
          axes[2].apply(axes[2].value(k), row.deck, row.constants);
          b.decks.push_back(row);
        }
      }
    }
    b.inputs = {"D", "NN", "WSITA"};
    return b;
  }();
  return batch;
}

// The same 100,000 decks as a batch (argument 1) and as a sweep (argument
// 0), every column, to CSV on /dev/null, on one thread per core: decks/s of
// the two paths side by side.
void BM_BatchBesideSweep(benchmark::State& state) {
  const bool batch = state.range(0) == 1;
  truv::BatchRequest request = grid_batch();
  truv::SweepRequest sweep;
  sweep.deck = truv::testing::reference_deck();
  for (const char* axis : {"D=0:9.9:0.1", "NN=0.5:5.45:0.05", "WSITA=30:75:5"}) {
    sweep.axes.push_back(std::get<truv::SweepAxis>(truv::SweepAxis::parse(axis)));
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    truv::CsvWriter writer([sink](std::string_view text) {
      return std::fwrite(text.data(), 1, text.size(), sink) == text.size();
    });
    const truv::SweepOutcome outcome =
        batch ? truv::run_batch(request, writer) : truv::run_sweep(sweep, writer);
    if (outcome.kind != truv::SweepOutcome::Kind::kDone) state.SkipWithError("the run failed");
  }
  std::fclose(sink);
  state.counters["decks/s"] = benchmark::Counter(
      static_cast<double>(request.decks.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchBesideSweep)
    ->ArgName("batch")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A whole process, started and waited for, its output to /dev/null: the
// one-line static program (argument 0) and `truv examples/reference.deck`
// (argument 1).  Their ratio is the cost of a single-deck run beyond the
// start of any process.
void BM_Process(benchmark::State& state) {
  const bool truv_run = state.range(0) == 1;
  char program[] = TRUV_PROGRAM;
  char one_line[] = TRUV_ONE_LINE;
  char deck[] = TRUV_SOURCE_DIR "/examples/reference.deck";
  char* truv_argv[] = {program, deck, nullptr};
  char* one_line_argv[] = {one_line, nullptr};
  char** argv = truv_run ? truv_argv : one_line_argv;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* envp[] = {nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetLabel(truv_run ? "truv examples/reference.deck" : "one-line static program");
}
BENCHMARK(BM_Process)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
