/*
 * Runs the `truv check` command from its arguments to its exit status. The arguments are parsed in
 * full before any report is read, so a usage error leaves no partial findings. Standard input is
 * then checked on the calling thread, and the named files are shared out among a pool of threads
 * through an atomic index. Results land in a vector with one slot per report, which keeps the
 * output in command-line order however the threads finish. The findings are written after all
 * threads have joined, and the exit status is derived from the verdicts last.
 */
#include "cli/check_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <truv/check.hpp>
#include <truv/status.hpp>

#include "cli/options.hpp"
#include "deck/number.hpp"

namespace truv {
namespace {

// Returns the exit status as well as printing, so that a caller can report and leave in one
// statement.
int usage_error(std::FILE* err, const std::string& message) {
  std::fprintf(err, "truv check: %s\ntruv check: try 'truv check --help' for more information\n",
               message.c_str());
  return static_cast<int>(ExitStatus::kUsage);
}

// fread returns 0 both at the end of the input and on an error, so ferror decides `ok`. The bytes
// read before a failure are still returned; the caller must look at `ok` first.
std::string read_stream(std::FILE* in, bool& ok) {
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
  ok = !std::ferror(in);
  return text;
}

// True means the stream took the bytes, which may still sit in its buffer; check_main flushes
// before it reports success.
bool write_all(std::FILE* out, const std::string& s) {
  return s.empty() || std::fwrite(s.data(), 1, s.size(), out) == s.size();
}

}  // namespace

// The options, defaults and exit statuses listed here are written by hand and must be kept in step
// with check_main.
const char* check_usage_text() {
  return "Usage: truv check [OPTION]... REPORT...\n"
         "Holds printed reports of this program against the program, field by field.\n"
         "\n"
         "Each REPORT ('-' for standard input) is read as the program writes it: either\n"
         "page order, CR LF or LF line ends, with or without the page eject.  The deck is\n"
         "rebuilt from its title and INPUT DATA block, the constants GS, GC, K0 and PHAI\n"
         "from their row (HW1 and HW2, which the report does not print, at their built-in\n"
         "values unless --set gives them), the deck is calculated, and every printed\n"
         "numeric field is compared with the field the program prints now.  Asterisks\n"
         "and undefined values compare as text; a skew stop agrees with the skew stop.\n"
         "\n"
         "Options:\n"
         "  --tolerance N       accept differences of up to N units in the last printed\n"
         "                      digit (default 0: the texts must be the same)\n"
         "  --set NAME=VALUE    HW1 or HW2 for the rebuilt decks (repeatable)\n"
         "  --format FORMAT     text (the default) or json (one document for all)\n"
         "  -j, --jobs N        check on up to N threads (default: one per processor)\n"
         "  -h, --help          show this help and exit\n"
         "\n"
         "Exit status:\n"
         "  0    every report agrees\n"
         "  6    a report's figures differ from the program's\n"
         "  64   the command line is wrong\n"
         "  255  a report could not be read (it is named with the line and column)\n";
}

int check_main(int argc, const char* const* argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  CheckOptions options;
  bool json = false;
  bool only_operands = false;
  long jobs = 0;
  std::vector<std::string> reports;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string name = arg, value;
    bool inline_value = false;
    // Long options split at the first '=', so "--set=HW1=2.5" gives the name "--set" and the value
    // "HW1=2.5". Short options are not split: "-j 4" is accepted, "-j4" is an unknown option.
    if (!only_operands && arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      name = arg.substr(0, arg.find('='));
      value = arg.substr(arg.find('=') + 1);
      inline_value = true;
    }
    // Yields the option's value: the inline one if there was an '=', even if empty, otherwise the
    // next argument whatever it looks like. Advancing `i` keeps the loop from parsing that
    // argument again. False means the command line ended first.
    auto take = [&](std::string& v) {
      if (inline_value) return v = value, true;
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    const std::string missing = "option '" + name + "' needs a value";
    // A lone "-" is an operand, and after "--" everything is. Empty arguments come in here too, so
    // that they get their own message.
    if (only_operands || arg == "-" || arg.empty() || arg[0] != '-') {
      if (arg.empty()) return usage_error(err, "a report name is empty (use '-' for standard input)");
      reports.push_back(arg);
    } else if (arg == "--") {
      only_operands = true;
    } else if (arg == "-h" || arg == "--help") {
      // Help is acted on as soon as it is met: a wrong option before it is still an error, and
      // what follows it is not looked at.
      return write_all(out, check_usage_text()) && std::fflush(out) == 0
                 ? 0
                 : static_cast<int>(ExitStatus::kOutputFailed);
    } else if (name == "--tolerance") {
      std::string s;
      long n = 0;
      if (!take(s)) return usage_error(err, missing);
      if (!read_whole_number(s, 0, 1000000, n)) {
        return usage_error(err, "--tolerance: '" + s + "' is not a whole number from 0 to 1000000");
      }
      options.tolerance = static_cast<int>(n);
    } else if (name == "--set") {
      std::string s;
      if (!take(s)) return usage_error(err, missing);
      const std::string constant = s.substr(0, s.find('='));
      // The other known constants are refused because each report supplies its own. A name
      // find_constant does not know passes through to apply_set, whose non-empty result is the
      // error message.
      if (constant != "HW1" && constant != "HW2" && find_constant(constant) != nullptr) {
        return usage_error(err, "--set: " + constant + " is read from each report's constants row");
      }
      const std::string error = apply_set(options.constants, s);
      if (!error.empty()) return usage_error(err, error);
    } else if (name == "--format") {
      std::string f;
      if (!take(f)) return usage_error(err, missing);
      if (f != "text" && f != "json") return usage_error(err, "--format: unknown format '" + f + "' (known: text, json)");
      json = f == "json";
    } else if (name == "--jobs" || name == "-j") {
      std::string s;
      if (!take(s)) return usage_error(err, missing);
      if (!read_whole_number(s, 1, kMaxJobs, jobs)) {
        return usage_error(err, "--jobs: '" + s + "' is not a whole number from 1 to " +
                                    std::to_string(kMaxJobs));
      }
    } else {
      return usage_error(err, "unknown option '" + arg + "'");
    }
  }
  if (reports.empty()) return usage_error(err, "no report to check");
  // The stream is consumed by its first reading, so a second "-" would have nothing left to check.
  if (std::count(reports.begin(), reports.end(), "-") > 1) {
    return usage_error(err, "standard input ('-') can be checked only once");
  }

  // Sized before any thread starts: each worker assigns to its own elements and the vector never
  // reallocates, so no lock is needed.
  std::vector<ReportCheck> checks(reports.size());
  for (std::size_t k = 0; k < reports.size(); ++k) {
    if (reports[k] != "-") continue;
    bool ok = true;
    const std::string text = read_stream(in, ok);
    checks[k] = ok ? check_report(text, options, "standard input")
                   : check_report("", options, "standard input");
    if (!ok) checks[k].message = "cannot be read", checks[k].line = 0;
  }
  // The files on up to `jobs` threads, each taking the next unchecked one.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  // No more threads than reports: 3 reports with --jobs 8 use 3. `jobs` is still 0 when the option
  // was not given, and hardware_concurrency may return 0 when it cannot tell, hence the floor of 1
  // above.
  const std::size_t threads = std::min<std::size_t>(
      reports.size(), jobs > 0 ? static_cast<std::size_t>(jobs) : processors);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // fetch_add hands each index to exactly one thread. A thread stops at the first index past the
    // end, and the "-" slot is skipped because it is already filled.
    for (std::size_t k; (k = next.fetch_add(1)) < reports.size();) {
      if (reports[k] != "-") checks[k] = check_report_file(reports[k], options);
    }
  };
  std::vector<std::thread> pool;
  // Counting starts at 1 because the calling thread works too; a single report starts no extra
  // thread.
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();

  bool written = true;
  if (json) {
    written = write_all(out, check_json(checks, options.tolerance));
  } else {
    // In text form unreadable reports go to `err` with the command's prefix, the others to `out`;
    // JSON keeps them all in its one document. After a failed write nothing more is written.
    for (const ReportCheck& c : checks) {
      written = written && write_all(c.verdict == ReportCheck::Verdict::kUnreadable ? err : out,
                                     (c.verdict == ReportCheck::Verdict::kUnreadable ? "truv check: " : "") +
                                         check_text(c, options.tolerance));
    }
  }
  // A full disk may show up only when the buffer is flushed, so the flush is checked before any
  // verdict decides the status.
  if (!written || std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "truv check: cannot write the findings\n");
    return static_cast<int>(ExitStatus::kOutputFailed);
  }
  // An unreadable report outranks a differing one in either order: the first test overwrites
  // kDiffers, and the second applies just while nothing worse was found.
  ExitStatus worst = ExitStatus::kOk;
  for (const ReportCheck& c : checks) {
    if (c.verdict == ReportCheck::Verdict::kUnreadable) worst = ExitStatus::kBadDeck;
    if (c.verdict == ReportCheck::Verdict::kDiffers && worst == ExitStatus::kOk) {
      worst = ExitStatus::kDiffers;
    }
  }
  return static_cast<int>(worst);
}

}  // namespace truv
