// The values of a swept quantity, formed exactly in decimal: FROM and STEP
// are held as integers in units of the smallest power of ten among FROM, TO
// and STEP, so FROM + i STEP is exact for every i and is rounded to single
// precision once, as the deck reader rounds the same number.
#include <truv/sweep.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "deck/number.hpp"

namespace truv {

namespace {

// ---------------------------------------------------------------------------
// Exact decimal arithmetic for the sweep values.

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

// Exponents beyond this would make the exact integers needlessly long; no
// float needs them.
constexpr long kMaxExponent = 4000;

std::string known_names() {
  std::string s;
  for (const char* n : kDeckNames) s += std::string(s.empty() ? "" : ", ") + n;
  for (const ConstantInfo& c : kConstants) s += std::string(", ") + std::string(c.name);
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
  if (!list_.empty()) return list_[static_cast<std::size_t>(i)];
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
  Decimal d;
  d.negative = negative;
  d.digits = sum.empty() ? std::string() : digits_of(sum);
  d.exponent = exponent_;
  (void)to_float(d, v);
  return v;
}

void SweepAxis::apply(float v, Deck& deck, Constants& constants) const {
  if (deck_index_ >= 0) {
    deck_value(deck, deck_index_) = v;
  } else {
    constants.*constant_ = v;
  }
}

std::variant<SweepAxis, std::string> SweepAxis::of_values(std::string_view name,
                                                          std::vector<float> values) {
  SweepAxis axis;
  if (!axis.set_name(name)) {
    return "unknown quantity '" + std::string(name) + "' (known: " + known_names() + ")";
  }
  if (values.empty()) return axis.name_ + ": no values";
  axis.count_ = static_cast<std::int64_t>(values.size());
  axis.list_ = std::move(values);
  return axis;
}

bool SweepAxis::set_name(std::string_view name) {
  name_ = std::string(name);
  deck_index_ = find_deck_quantity(name);
  if (const ConstantInfo* c = find_constant(name)) constant_ = c->member;
  return deck_index_ >= 0 || constant_ != nullptr;
}

std::variant<SweepAxis, std::string> SweepAxis::parse(std::string_view text_view) {
  const std::string text(text_view);
  const std::string syntax = "an axis is NAME=FROM:TO:STEP, not '" + text + "'";
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return syntax;
  SweepAxis axis;
  if (!axis.set_name(text.substr(0, eq))) {
    return "unknown quantity '" + axis.name_ + "' (known: " + known_names() + ")";
  }

  const std::string range = text.substr(eq + 1);
  const std::size_t c1 = range.find(':');
  const std::size_t c2 = c1 == std::string::npos ? c1 : range.find(':', c1 + 1);
  if (c2 == std::string::npos || range.find(':', c2 + 1) != std::string::npos) return syntax;
  const std::string part[3] = {range.substr(0, c1), range.substr(c1 + 1, c2 - c1 - 1),
                               range.substr(c2 + 1)};
  const char* what[3] = {"FROM", "TO", "STEP"};
  Decimal n[3];
  const std::string where = axis.name_ + ": ";
  for (int k = 0; k < 3; ++k) {
    if (!parse_decimal(part[k], n[k])) {
      return where + what[k] + " " + number_problem("'" + part[k] + "'", NumberStatus::kNotNumber);
    }
    if (!n[k].digits.empty() && std::labs(n[k].exponent) > kMaxExponent) {
      return where + what[k] + " '" + part[k] + "' is out of range";
    }
  }
  // The step too: a value the deck could not hold is no step of a grid of
  // values it can.
  for (int k = 0; k < 3; ++k) {
    float v = 0;
    if (to_float(n[k], v) != NumberStatus::kOk) {
      return where + what[k] + " " + number_problem("'" + part[k] + "'", NumberStatus::kOutOfRange);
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


}  // namespace truv
