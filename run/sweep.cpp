#include "run/sweep.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#include "report/quantities.hpp"

namespace truv {

namespace {

// ---------------------------------------------------------------------------
// Exact decimal arithmetic for the sweep values.

// A decimal number as written: +-digits x 10^exponent, digits without
// leading zeros (empty for zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  long exponent = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number syntax of the deck: an optional sign, digits with an optional
// decimal point (at least one digit), an optional exponent E, e, D or d with
// an optional sign and at least one digit.
bool parse_decimal(std::string_view s, Decimal& out) {
  std::size_t i = 0;
  Decimal d;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
  std::string digits;
  long fraction = 0;
  for (; i < s.size() && is_digit(s[i]); ++i) digits += s[i];
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && is_digit(s[i]); ++i, ++fraction) digits += s[i];
  }
  if (digits.empty()) return false;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::size_t n = 0;
    for (; i < s.size() && is_digit(s[i]); ++i, ++n) {
      // Saturated far beyond any float, still far from overflow.
      if (exponent < 100000000L) exponent = exponent * 10 + (s[i] - '0');
    }
    if (n == 0) return false;
    if (negative) exponent = -exponent;
  }
  if (i != s.size()) return false;
  const std::size_t lead = digits.find_first_not_of('0');
  d.digits = lead == std::string::npos ? std::string() : digits.substr(lead);
  d.exponent = exponent - fraction;
  out = d;
  return true;
}

// Non-negative integers in base 10^9, least significant limb first, no
// leading zero limbs (empty for zero).
using Nat = std::vector<std::uint32_t>;
constexpr std::uint32_t kBase = 1000000000u;

void trim(Nat& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

// digits x 10^zeros.
Nat nat_from(const std::string& digits, long zeros) {
  const std::string all = digits.empty() ? std::string() : digits + std::string(zeros, '0');
  Nat a;
  for (long end = static_cast<long>(all.size()); end > 0; end -= 9) {
    const long begin = std::max(0L, end - 9);
    std::uint32_t limb = 0;
    for (long k = begin; k < end; ++k) limb = limb * 10 + static_cast<std::uint32_t>(all[k] - '0');
    a.push_back(limb);
  }
  trim(a);
  return a;
}

int compare(const Nat& a, const Nat& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t k = a.size(); k-- > 0;) {
    if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
  }
  return 0;
}

Nat add(const Nat& a, const Nat& b) {
  Nat r;
  std::uint32_t carry = 0;
  for (std::size_t k = 0; k < std::max(a.size(), b.size()) || carry != 0; ++k) {
    const std::uint64_t s = static_cast<std::uint64_t>(k < a.size() ? a[k] : 0) +
                            (k < b.size() ? b[k] : 0) + carry;
    r.push_back(static_cast<std::uint32_t>(s % kBase));
    carry = static_cast<std::uint32_t>(s / kBase);
  }
  return r;
}

// a - b for a >= b.
Nat subtract(const Nat& a, const Nat& b) {
  Nat r = a;
  std::int64_t borrow = 0;
  for (std::size_t k = 0; k < r.size(); ++k) {
    std::int64_t v = static_cast<std::int64_t>(r[k]) - borrow - (k < b.size() ? b[k] : 0);
    borrow = v < 0 ? 1 : 0;
    if (v < 0) v += kBase;
    r[k] = static_cast<std::uint32_t>(v);
  }
  trim(r);
  return r;
}

Nat multiply(const Nat& a, std::uint64_t m) {
  Nat r;
  unsigned __int128 carry = 0;
  for (const std::uint32_t limb : a) {
    const unsigned __int128 p = static_cast<unsigned __int128>(limb) * m + carry;
    r.push_back(static_cast<std::uint32_t>(p % kBase));
    carry = p / kBase;
  }
  while (carry != 0) {
    r.push_back(static_cast<std::uint32_t>(carry % kBase));
    carry /= kBase;
  }
  trim(r);
  return r;
}

std::string digits_of(const Nat& a) {
  if (a.empty()) return "0";
  std::string s = std::to_string(a.back());
  char buf[16];
  for (std::size_t k = a.size() - 1; k-- > 0;) {
    std::snprintf(buf, sizeof buf, "%09u", a[k]);
    s += buf;
  }
  return s;
}

// The decimal number rounded to single precision as the deck reader rounds
// it: a magnitude beyond the float range is an error, one below it becomes a
// denormal or a signed zero.
bool to_float(bool negative, const std::string& digits, long exponent, float& out) {
  const std::string text =
      (negative ? "-" : "") + (digits.empty() ? std::string("0") : digits) + "e" + std::to_string(exponent);
  float v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // The decimal exponent of the leading digit tells overflow from underflow.
    if (static_cast<long>(digits.size()) + exponent > 0) return false;
    v = negative ? -0.0f : 0.0f;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return false;
  }
  out = v;
  return true;
}

// Exponents beyond this would make the exact integers needlessly long; no
// float needs them.
constexpr long kMaxExponent = 4000;

struct ConstantName {
  const char* name;
  float Constants::*member;
};
constexpr ConstantName kConstants[] = {
    {"GS", &Constants::GS},     {"GC", &Constants::GC},   {"K0", &Constants::K0},
    {"PHAI", &Constants::PHAI}, {"HW1", &Constants::HW1}, {"HW2", &Constants::HW2},
};

std::string known_names() {
  std::string s;
  for (const char* n : kDeckNames) s += std::string(s.empty() ? "" : ", ") + n;
  for (const ConstantName& c : kConstants) s += std::string(", ") + c.name;
  return s;
}

// value() for the common case of FROM and STEP below 10^18 units: the same
// integers in 128 bits, without allocation.
bool small_value(const Nat& from, bool from_negative, const Nat& step, bool step_negative,
                 long exponent, std::int64_t i, float& v) {
  if (from.size() > 2 || step.size() > 2) return false;
  auto wide = [](const Nat& a) {
    unsigned __int128 w = 0;
    for (std::size_t k = a.size(); k-- > 0;) w = w * kBase + a[k];
    return static_cast<__int128>(w);
  };
  const __int128 f = from_negative ? -wide(from) : wide(from);
  const __int128 t = static_cast<__int128>(i) * wide(step);
  const __int128 sum = step_negative ? f - t : f + t;
  unsigned __int128 m = sum < 0 ? -static_cast<unsigned __int128>(sum) : sum;
  // Digits from the end of the buffer backwards, then the exponent.
  char buf[96];
  char* p = buf + 48;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(m % 10));
    m /= 10;
  } while (m != 0);
  if (sum < 0) *--p = '-';
  char* e = buf + 48;
  *e++ = 'e';
  e = std::to_chars(e, buf + sizeof buf, exponent).ptr;
  const auto [end, ec] = std::from_chars(p, e, v);
  if (ec == std::errc::result_out_of_range) {
    v = sum < 0 ? -0.0f : 0.0f;  // underflow; the values lie between FROM and TO
  }
  return end == e;
}

}  // namespace

float SweepAxis::value(std::int64_t i) const {
  float v = 0;
  if (small_value(from_, from_negative_, step_, step_negative_, exponent_, i, v)) return v;
  // FROM + i STEP, with signs.
  const Nat term = multiply(step_, static_cast<std::uint64_t>(i));
  bool negative = from_negative_;
  Nat sum;
  if (from_negative_ == step_negative_) {
    sum = add(from_, term);
  } else if (compare(from_, term) >= 0) {
    sum = subtract(from_, term);
  } else {
    sum = subtract(term, from_);
    negative = step_negative_;
  }
  // Zero has no sign, as in a deck.
  if (sum.empty()) negative = false;
  // Lies between FROM and TO, which are in range.
  (void)to_float(negative, sum.empty() ? std::string() : digits_of(sum), exponent_, v);
  return v;
}

void SweepAxis::apply(float v, Deck& deck, Constants& constants) const {
  if (deck_index_ >= 0) {
    deck_value(deck, deck_index_) = v;
  } else {
    constants.*constant_ = v;
  }
}

std::variant<SweepAxis, std::string> parse_sweep(const std::string& text) {
  const std::string syntax = "--sweep needs NAME=FROM:TO:STEP, not '" + text + "'";
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return syntax;
  SweepAxis axis;
  axis.name_ = text.substr(0, eq);
  for (int i = 0; i < kDeckValues; ++i) {
    if (axis.name_ == kDeckNames[i]) axis.deck_index_ = i;
  }
  for (const ConstantName& c : kConstants) {
    if (axis.name_ == c.name) axis.constant_ = c.member;
  }
  if (axis.deck_index_ < 0 && axis.constant_ == nullptr) {
    return "--sweep: unknown quantity '" + axis.name_ + "' (known: " + known_names() + ")";
  }

  const std::string range = text.substr(eq + 1);
  const std::size_t c1 = range.find(':');
  const std::size_t c2 = c1 == std::string::npos ? c1 : range.find(':', c1 + 1);
  if (c2 == std::string::npos || range.find(':', c2 + 1) != std::string::npos) return syntax;
  const std::string part[3] = {range.substr(0, c1), range.substr(c1 + 1, c2 - c1 - 1),
                               range.substr(c2 + 1)};
  const char* what[3] = {"FROM", "TO", "STEP"};
  Decimal n[3];
  const std::string where = "--sweep " + axis.name_ + ": ";
  for (int k = 0; k < 3; ++k) {
    if (!parse_decimal(part[k], n[k])) {
      return where + what[k] + " '" + part[k] + "' is not a number";
    }
    if (!n[k].digits.empty() && std::labs(n[k].exponent) > kMaxExponent) {
      return where + what[k] + " '" + part[k] + "' is out of range";
    }
  }
  for (int k = 0; k < 2; ++k) {
    float v = 0;
    if (!to_float(n[k].negative, n[k].digits, n[k].exponent, v)) {
      return where + what[k] + " '" + part[k] + "' is beyond single precision";
    }
  }
  if (n[2].digits.empty()) return where + "the step is 0";

  // Integers in units of the smallest power of ten among the three.
  long e = 0;
  bool first = true;
  for (const Decimal& d : n) {
    if (d.digits.empty()) continue;
    e = first ? d.exponent : std::min(e, d.exponent);
    first = false;
  }
  auto scaled = [e](const Decimal& d) { return nat_from(d.digits, d.exponent - e); };
  const Nat from = scaled(n[0]), to = scaled(n[1]), step = scaled(n[2]);
  axis.exponent_ = e;
  axis.from_ = from;
  axis.step_ = step;
  axis.from_negative_ = n[0].negative && !from.empty();
  axis.step_negative_ = n[2].negative;
  const bool to_negative = n[1].negative && !to.empty();

  // TO - FROM, its sign and size.
  Nat span;
  bool span_negative = false;
  if (axis.from_negative_ == to_negative) {
    const int c = compare(to, from);
    span = c >= 0 ? subtract(to, from) : subtract(from, to);
    span_negative = (c < 0) != to_negative;
    if (c == 0) span_negative = axis.step_negative_;
  } else {
    span = add(to, from);
    span_negative = to_negative;
  }
  if (!span.empty() && span_negative != axis.step_negative_) {
    return where + "a step of " + part[2] + " never gets from " + part[0] + " to " + part[1];
  }

  // The last i with i |STEP| <= |TO - FROM|: a guess from the doubles, then
  // exactly.
  auto fits = [&](std::uint64_t i) { return compare(multiply(step, i), span) <= 0; };
  auto approx = [](const Decimal& d) {
    const std::string t = (d.negative ? "-" : "") + (d.digits.empty() ? std::string("0") : d.digits) +
                          "e" + std::to_string(d.exponent);
    return std::strtod(t.c_str(), nullptr);
  };
  double guess = std::fabs((approx(n[1]) - approx(n[0])) / approx(n[2]));
  // Numbers below the double range give 0/0: count from 0.
  if (std::isnan(guess)) guess = 0;
  const std::uint64_t limit = static_cast<std::uint64_t>(SweepAxis::kHuge);
  if (span.empty()) {
    axis.count_ = 1;
  } else if (!(guess < 1e17)) {
    axis.count_ = SweepAxis::kHuge;
  } else {
    std::uint64_t lo = 0, hi = 0;  // fits(lo), !fits(hi)
    std::uint64_t g = static_cast<std::uint64_t>(guess);
    if (fits(g)) {
      lo = g;
      hi = g + 1;
      while (hi < limit && fits(hi)) {
        lo = hi;
        hi = hi * 2 + 1;
      }
    } else {
      hi = g;
      lo = g / 2;
      while (lo > 0 && !fits(lo)) {
        hi = lo;
        lo /= 2;
      }
    }
    hi = std::min(hi, limit);
    while (hi - lo > 1) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      (fits(mid) ? lo : hi) = mid;
    }
    axis.count_ = static_cast<std::int64_t>(std::min(lo + 1, limit));
  }
  return axis;
}

namespace {

// ---------------------------------------------------------------------------
// Rows.

// The longest number written: "-1.17549435e-38".
constexpr std::size_t kMaxNumber = 16;

// Writes v at p in the shortest form that reads back as the same float
// (nan, inf and -inf for the undefined values); returns the end.
char* put_number(char* p, float v) {
  if (std::isnan(v)) return std::copy_n("nan", 3, p);
  if (std::isinf(v)) return v < 0 ? std::copy_n("-inf", 4, p) : std::copy_n("inf", 3, p);
  return std::to_chars(p, p + kMaxNumber, v).ptr;
}

template <std::size_t N>
char* put_text(char* p, const char (&text)[N]) {
  return std::copy_n(text, N - 1, p);
}

struct Plan {
  std::vector<SweepAxis> axes;
  std::vector<std::size_t> columns;  // indices into report_quantities()
  std::int64_t runs = 1;
};

// Room for the row of a run, and for every reported quantity.
struct Scratch {
  std::vector<float> values;
  std::vector<char> text;
  explicit Scratch(const Plan& plan)
      : values(report_quantities().size()),
        text((plan.axes.size() + 1 + plan.columns.size()) * (kMaxNumber + 1) + 32) {}
};

// Run `index` of the grid, the first axis varying slowest, as one CSV row.
void format_row(const Plan& plan, const Deck& base, const Constants& base_constants,
                std::int64_t index, Scratch& scratch, std::string& row) {
  Deck deck = base;
  Constants constants = base_constants;
  float swept[64];
  std::int64_t rest = index;
  for (std::size_t a = plan.axes.size(); a-- > 0;) {
    const SweepAxis& axis = plan.axes[a];
    swept[a] = axis.value(rest % axis.count());
    rest /= axis.count();
  }
  for (std::size_t a = 0; a < plan.axes.size(); ++a) plan.axes[a].apply(swept[a], deck, constants);

  const Result result = calculate(deck, constants);
  char* p = scratch.text.data();
  for (std::size_t a = 0; a < plan.axes.size(); ++a) {
    p = put_number(p, swept[a]);
    *p++ = ',';
  }
  if (result.outcome == Outcome::kSkewStop) {
    p = put_text(p, "skew-check-stop");
    p = std::fill_n(p, plan.columns.size(), ',');
  } else {
    // The status says whether any reported quantity is undefined, whichever
    // columns are written.
    const std::vector<ReportQuantity>& all = report_quantities();
    bool finite = true;
    for (std::size_t k = 0; k < all.size(); ++k) {
      scratch.values[k] = all[k].value(result);
      finite = finite && std::isfinite(scratch.values[k]);
    }
    p = finite ? put_text(p, "ok") : put_text(p, "non-finite");
    for (const std::size_t k : plan.columns) {
      *p++ = ',';
      p = put_number(p, scratch.values[k]);
    }
  }
  *p++ = '\n';
  row.assign(scratch.text.data(), p);
}

int usage(std::FILE* err, const std::string& message) {
  std::fprintf(err, "truv: %s\ntruv: try 'truv --help' for more information\n", message.c_str());
  return 64;
}

int cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The progress bar: runs done, rate and time left, redrawn on one line.
class Progress {
 public:
  Progress(std::FILE* err, std::int64_t total)
      : err_(err), total_(total), enabled_(isatty(fileno(err)) == 1),
        start_(std::chrono::steady_clock::now()), last_(start_) {}

  void update(std::int64_t done) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Silent for a quick sweep; redrawn ten times a second.
    if (elapsed < 0.5 || (shown_ && now - last_ < std::chrono::milliseconds(100) && done < total_)) return;
    last_ = now;
    shown_ = true;
    drawn_ = done;
    const double rate = done / elapsed;
    const double left = rate > 0 ? (total_ - done) / rate : 0;
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(kWidth * static_cast<double>(done) / total_);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    const long secs = std::lround(left);
    std::fprintf(err_, "\r[%s] %lld/%lld runs, %.0f runs/s, %ld:%02ld left ", bar.c_str(),
                 static_cast<long long>(done), static_cast<long long>(total_), rate, secs / 60,
                 secs % 60);
    std::fflush(err_);
  }

  void finish(std::int64_t done) {
    if (!shown_) return;
    if (drawn_ != done) update(done);
    std::fputc('\n', err_);
    std::fflush(err_);
  }

 private:
  std::FILE* err_;
  std::int64_t total_;
  bool enabled_;
  bool shown_ = false;
  std::int64_t drawn_ = -1;  // the count last drawn
  std::chrono::steady_clock::time_point start_, last_;
};

// The rows of one block of consecutive runs, filled by the workers in any
// order and written out in order.
struct Block {
  std::vector<std::string> rows;
  std::atomic<std::int64_t> done{0};
};

bool write_text(std::FILE* out, const std::string& s) {
  return std::fwrite(s.data(), 1, s.size(), out) == s.size();
}

}  // namespace

int run_sweep(const Deck& deck, const Options& options, std::FILE* out, std::FILE* err) {
  if (options.format != OutputFormat::kText) {
    return usage(err, "--sweep writes CSV; it cannot be combined with --format");
  }
  if (!options.svg_path.empty()) return usage(err, "--sweep cannot be combined with --svg");

  Plan plan;
  for (const std::string& text : options.sweeps) {
    auto parsed = parse_sweep(text);
    if (auto* message = std::get_if<std::string>(&parsed)) return usage(err, *message);
    SweepAxis& axis = std::get<SweepAxis>(parsed);
    for (const SweepAxis& other : plan.axes) {
      if (other.name() == axis.name()) return usage(err, "--sweep " + axis.name() + " is given twice");
    }
    plan.axes.push_back(std::move(axis));
  }
  if (plan.axes.size() > 64) return usage(err, "--sweep: at most 64 quantities can be swept at once");

  // The grid's size, refused before anything runs.
  for (const SweepAxis& axis : plan.axes) {
    if (axis.count() > options.max_runs || plan.runs > options.max_runs / axis.count()) {
      std::string size = "more than " + std::to_string(options.max_runs);
      if (axis.count() < SweepAxis::kHuge) {
        long double total = 1;
        for (const SweepAxis& a : plan.axes) total *= a.count();
        if (total < 1e18L) size = std::to_string(static_cast<long long>(total));
      }
      return usage(err, "the sweep has " + size + " runs; --max-runs " +
                            std::to_string(options.max_runs) + " is the limit (raise it to run them)");
    }
    plan.runs *= axis.count();
  }

  const std::vector<ReportQuantity>& all = report_quantities();
  if (options.columns.empty()) {
    for (std::size_t k = 0; k < all.size(); ++k) plan.columns.push_back(k);
  } else {
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = options.columns.find(',', start);
      const std::string name = options.columns.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (name.empty()) return usage(err, "--columns: empty column name in '" + options.columns + "'");
      std::size_t found = 0;
      for (std::size_t k = 0; k < all.size(); ++k) {
        // A table column by its name alone stands for its nine rows.
        if (all[k].key() == name || (all[k].row != 0 && all[k].name == name)) {
          plan.columns.push_back(k);
          ++found;
        }
      }
      if (found == 0) return usage(err, "--columns: unknown column '" + name + "'");
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }

  // Header.
  std::string header;
  for (const SweepAxis& axis : plan.axes) header += axis.name() + ",";
  header += "status";
  for (const std::size_t k : plan.columns) header += "," + all[k].key();
  header += '\n';
  bool ok = write_text(out, header);

  // The runs, in blocks: workers take the next run from a shared counter and
  // keep to a window of blocks ahead of the writer, which writes each block
  // once it is complete.
  const std::int64_t runs = plan.runs;
  const int jobs = static_cast<int>(
      std::min<std::int64_t>(options.jobs > 0 ? options.jobs : cores(), runs));
  const std::int64_t block_size =
      std::clamp<std::int64_t>(runs / (static_cast<std::int64_t>(jobs) * 16), 1, 256);
  const std::int64_t blocks = (runs + block_size - 1) / block_size;
  const std::int64_t window = std::min<std::int64_t>(blocks, 4 + 2 * jobs);
  auto size_of = [&](std::int64_t b) { return std::min(block_size, runs - b * block_size); };

  std::vector<Block> ring(static_cast<std::size_t>(window));
  for (Block& b : ring) b.rows.resize(static_cast<std::size_t>(block_size));
  std::atomic<std::int64_t> next{0};
  std::atomic<std::int64_t> written{0};  // blocks written so far
  std::atomic<bool> stop{false};

  auto work = [&]() {
    Scratch scratch(plan);
    while (!stop.load(std::memory_order_relaxed)) {
      const std::int64_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= runs) return;
      const std::int64_t b = i / block_size;
      // Wait until the block that used this slot of the ring is written.
      for (std::int64_t w = written.load(std::memory_order_acquire); w + window <= b;
           w = written.load(std::memory_order_acquire)) {
        if (stop.load(std::memory_order_relaxed)) return;
        written.wait(w, std::memory_order_acquire);
      }
      Block& block = ring[static_cast<std::size_t>(b % window)];
      format_row(plan, deck, options.constants, i, scratch,
                 block.rows[static_cast<std::size_t>(i % block_size)]);
      if (block.done.fetch_add(1, std::memory_order_acq_rel) + 1 == size_of(b)) {
        block.done.notify_one();
      }
    }
  };

  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(jobs));
  for (int t = 0; t < jobs; ++t) workers.emplace_back(work);

  Progress progress(err, runs);
  for (std::int64_t b = 0; b < blocks && ok; ++b) {
    Block& block = ring[static_cast<std::size_t>(b % window)];
    const std::int64_t n = size_of(b);
    for (std::int64_t d = block.done.load(std::memory_order_acquire); d < n;
         d = block.done.load(std::memory_order_acquire)) {
      block.done.wait(d, std::memory_order_acquire);
    }
    for (std::int64_t r = 0; r < n && ok; ++r) ok = write_text(out, block.rows[static_cast<std::size_t>(r)]);
    block.done.store(0, std::memory_order_relaxed);
    written.store(b + 1, std::memory_order_release);
    written.notify_all();
    progress.update((b + 1) * block_size > runs ? runs : (b + 1) * block_size);
  }
  if (!ok) {
    stop.store(true);
    written.store(blocks + window, std::memory_order_release);
    written.notify_all();
  }
  for (std::thread& t : workers) t.join();
  progress.finish(ok ? runs : next.load());

  if (std::fflush(out) != 0 || std::ferror(out)) ok = false;
  if (!ok) {
    const int e = errno;
    std::fprintf(err, "truv: cannot write the sweep%s%s\n", e != 0 ? ": " : "",
                 e != 0 ? std::strerror(e) : "");
    return 3;
  }
  return 0;
}

}  // namespace truv
