// Guards the speed of the calculation: the complete results (every word of
// every block, EQIVM, K1, the outcome and the kept spring system) of a few
// hundred generated decks hash to the checksums recorded when the formulas
// were evaluated one by one as written.  Any change of a single bit in any
// result changes a checksum (any NaN counts as the same value).
//
// The checksums hold for this toolchain: x87 extended precision and the GNU
// C library's long double tan, sin, cos and pow.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "loads/loads.hpp"
#include "loads/trial_wedge.hpp"
#include "run/truv.hpp"
#include "sweep/deck_generator.hpp"

namespace truv {
namespace {

using testing::DeckCase;

// FNV-1a, 64 bits.
class Fnv1a {
 public:
  void add(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h_ ^= p[i];
      h_ *= 0x100000001b3ULL;
    }
  }
  // A NaN counts as one value whatever its sign and payload: they carry no
  // result, and the compiler may flip the sign of a NaN by the order in
  // which it evaluates a subtraction or a negation.
  void add_word(std::uint32_t w) {
    if ((w & 0x7fffffffu) > 0x7f800000u) w = 0x7fc00000u;
    add(&w, sizeof w);
  }
  void add(Real r) { add_word(r.bits()); }
  template <std::size_t N>
  void add(const std::array<Real, N>& words) {
    for (const Real w : words) add(w);
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

static_assert(sizeof(SpringSystem) == (36 + 6 + 6 + 2) * sizeof(Real),
              "the spring system is hashed word by word");

// The outcome as the checksums were recorded: its place among the ways a
// calculation ends (ok, skew stop, refused), not its exit status.
std::int32_t outcome_code(Outcome o) {
  switch (o) {
    case Outcome::kOk: return 0;
    case Outcome::kSkewStop: return 1;
    case Outcome::kRefused: return 2;
    default: return -1;  // a calculation ends in one of the three
  }
}

// Every word of the blocks, the values held beside them, the outcome and the
// kept spring system.
void add_result(Fnv1a& h, const Calculation& r) {
  static_assert(sizeof(Design) % sizeof(Real) == 0);
  std::array<std::uint32_t, sizeof(Design) / sizeof(Real)> words;
  std::memcpy(words.data(), &r.d, sizeof(Design));
  for (const std::uint32_t w : words) h.add_word(w);
  h.add(r.EQIVM);
  h.add(r.K1);
  const std::int32_t outcome = outcome_code(r.outcome);
  h.add(&outcome, sizeof outcome);
  h.add(r.system.A);
  h.add(r.system.F);
  h.add(r.system.X);
  h.add(r.system.PA1);
  h.add(r.system.PB1);
}

std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string checksum(const std::vector<DeckCase>& cases) {
  Fnv1a h;
  for (const DeckCase& c : cases) add_result(h, calculate_design(c.deck, c.constants));
  return hex(h.value());
}

// The words of a result block by block: the fifteen blocks, the values held
// beside them, the kept spring system.
struct Block {
  const char* name;
  std::vector<std::uint32_t> words;
};

std::vector<Block> blocks_of(const Calculation& r) {
  std::vector<Block> b;
  auto add = [&b](const char* name, const void* p, std::size_t n) {
    Block k{name, std::vector<std::uint32_t>(n / 4)};
    std::memcpy(k.words.data(), p, n);
    b.push_back(std::move(k));
  };
  const Design& d = r.d;
  add("COM1", &d.com1, sizeof d.com1);
  add("COM2", &d.com2, sizeof d.com2);
  add("COM3", &d.com3, sizeof d.com3);
  add("COM4", &d.com4, sizeof d.com4);
  add("COM5", &d.com5, sizeof d.com5);
  add("COM6", &d.com6, sizeof d.com6);
  add("COM7", &d.com7, sizeof d.com7);
  add("COM8", &d.com8, sizeof d.com8);
  add("COM9", &d.com9, sizeof d.com9);
  add("COM0", &d.com0, sizeof d.com0);
  add("COMA", &d.coma, sizeof d.coma);
  add("COMB", &d.comb, sizeof d.comb);
  add("COMC", &d.comc, sizeof d.comc);
  add("COMD", &d.comd, sizeof d.comd);
  add("COME", &d.come, sizeof d.come);
  const std::int32_t outcome = outcome_code(r.outcome);
  const std::uint32_t held[] = {r.EQIVM.bits(), r.K1.bits(), static_cast<std::uint32_t>(outcome)};
  add("EQIVM,K1,outcome", held, sizeof held);
  add("spring system", &r.system, sizeof r.system);
  return b;
}

// One line per deck: its name and the hash of each block.
std::string block_hashes(const std::string& name, const Calculation& r) {
  std::string line = name;
  for (const Block& b : blocks_of(r)) {
    Fnv1a h;
    for (const std::uint32_t w : b.words) h.add_word(w);
    line += " " + hex(h.value());
  }
  return line;
}

std::string deck_name(const char* set, std::size_t i) {
  return std::string(set) + "#" + std::to_string(i);
}

std::string deck_values(const DeckCase& c) {
  std::string s;
  for (int i = 0; i < kDeckValues; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%s=%.9g", i ? " " : "", kDeckNames[i],
                  static_cast<double>(deck_value(c.deck, i)));
    s += buf;
  }
  for (const ConstantInfo& k : kConstants) {
    char buf[48];
    std::snprintf(buf, sizeof buf, " %s=%.9g", std::string(k.name).c_str(),
                  static_cast<double>(c.constants.*k.member));
    s += buf;
  }
  return s;
}

// Where a checksum differs, the recorded hashes of every block of every
// deck (tests/golden/blocks.txt) name the first deck and block that differ,
// and its words as they are now.  TRUV_WRITE_GOLDEN_BLOCKS=FILE writes the
// file anew.
void explain_difference(const char* set, const std::vector<DeckCase>& cases) {
  std::vector<std::string> now;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    now.push_back(block_hashes(deck_name(set, i),
                               calculate_design(cases[i].deck, cases[i].constants)));
  }
  if (const char* out = std::getenv("TRUV_WRITE_GOLDEN_BLOCKS")) {
    std::FILE* f = std::fopen(out, "a");
    for (const std::string& l : now) std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
  }
  std::ifstream in(std::string(TRUV_SOURCE_DIR) + "/tests/golden/blocks.txt");
  std::map<std::string, std::string> recorded;
  for (std::string line; std::getline(in, line);) recorded[line.substr(0, line.find(' '))] = line;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = deck_name(set, i);
    const auto it = recorded.find(name);
    if (it == recorded.end() || it->second == now[i]) continue;
    std::istringstream was(it->second), is(now[i]);
    std::string w, n;
    was >> w;
    is >> n;
    const Calculation r = calculate_design(cases[i].deck, cases[i].constants);
    for (const Block& b : blocks_of(r)) {
      was >> w;
      is >> n;
      if (w == n) continue;
      std::string words;
      for (std::size_t k = 0; k < b.words.size(); ++k) {
        float v;
        std::memcpy(&v, &b.words[k], sizeof v);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s[%zu]=%.9g (0x%08x)", k ? " " : "", k + 1,
                      static_cast<double>(v), b.words[k]);
        words += buf;
        if (k >= 40) {
          words += " ...";
          break;
        }
      }
      ADD_FAILURE() << "first difference: deck " << name << " (" << deck_values(cases[i])
                    << "), block " << b.name << " (recorded hash " << w << ", now " << n
                    << "); its words now: " << words;
      return;
    }
  }
}

TEST(GoldenResults, BranchDecksAreUnchangedBitForBit) {
  const std::string sum = checksum(testing::branch_cases());
  EXPECT_EQ(sum, "0xa524d1a8ef8dccfb");
  if (sum != "0xa524d1a8ef8dccfb" || std::getenv("TRUV_WRITE_GOLDEN_BLOCKS")) {
    explain_difference("branch", testing::branch_cases());
  }
}

TEST(GoldenResults, RandomDecksAreUnchangedBitForBit) {
  const std::string sum = checksum(testing::random_cases(320));
  EXPECT_EQ(sum, "0x434f3ca6136c4cef");
  if (sum != "0x434f3ca6136c4cef" || std::getenv("TRUV_WRITE_GOLDEN_BLOCKS")) {
    explain_difference("random", testing::random_cases(320));
  }
}

// The trial-wedge kernel on its own, over slopes, covers, friction angles
// and section heights, including the slopes that end the search at once.
TEST(GoldenResults, TrialWedgeKernelIsUnchangedBitForBit) {
  Fnv1a h;
  for (float nn : {0.0f, -1.0f, 0.5f, 1.5f, 4.0f, 2000.0f}) {
    for (float cover : {0.0f, 0.2f, 3.0f, 10.0f}) {
      for (float phai : {0.0f, 30.0f, 60.0f, 90.0f}) {
        for (float zw : {0.0f, 0.7f, 2.0f, 4.37f, 9.0f}) {
          Design d{};
          d.comb.PI = 3.14159f;
          d.com1.PHAIR = phai / 180.0 * d.comb.PI;
          d.comb.GS = 19.0f;
          d.comb.NN = nn;
          d.com2.D = cover;
          Real ph;
          DOATUD(d, zw, ph);
          h.add(ph);
        }
      }
    }
  }
  EXPECT_EQ(hex(h.value()), "0x602a840ddf39a632");
}

// The prepared search, which evaluates in full only the planes that may
// govern, against the search as written, over slopes, covers, soil weights,
// friction angles and section heights well beyond any deck, and the values
// at the edges of its bounds.
TEST(GoldenResults, PreparedTrialWedgeSearchGivesTheSameThrust) {
  testing::DeckRandom r(0x7121a1u);
  auto wide = [&r](std::initializer_list<float> edges, double lo, double hi) {
    if (r.one_in(4)) return r.pick(edges);
    // Log-uniform magnitude between lo and hi.
    const double t = static_cast<double>(r.next() >> 11) / 9007199254740992.0;
    return static_cast<float>(lo * std::pow(hi / lo, t));
  };
  int differ = 0;
  for (int n = 0; n < 1500; ++n) {
    Design d{};
    d.comb.PI = 3.14159f;
    // 30 degrees as the driver forms it: the built-in friction angle.
    const Real phai(wide({0.0f, 30.0f, 89.0f, 90.0f, -5.0f}, 0.5, 80.0));
    d.com1.PHAIR = phai / 180.0 * d.comb.PI;
    d.comb.GS = wide({0.0f, 19.0f, -19.0f, 1e-3f, 1e4f, 2e4f}, 1e-4, 1e5);
    d.comb.NN = wide({0.0f, -1.5f, 1e-3f, 1e3f, 2e3f, 1.5f}, 1e-4, 1e4);
    d.com2.D = wide({0.0f, 0.2f, -1.0f, 1e4f, 2e4f}, 1e-3, 1e5);
    TrialWedges w;
    prepare_trial_wedges(d, w);
    ASSERT_TRUE(w.usable);
    for (int s = 0; s < 4; ++s) {
      float zw = wide({0.0f, 1e-4f, 1e4f, -1.0f, 2e4f, 5e-5f, std::nanf(""), INFINITY}, 1e-5, 1e5);
      if (r.one_in(3)) zw = -zw;
      Real plain, prepared;
      DOATUD(d, zw, plain);
      DOATUD(d, w, zw, prepared);
      const bool same = plain.bits() == prepared.bits() ||
                        (std::isnan(plain.f()) && std::isnan(prepared.f()));
      if (!same && ++differ <= 5) {
        ADD_FAILURE() << "NN " << d.comb.NN << " D " << d.com2.D << " GS " << d.comb.GS << " PHAI "
                      << phai << " ZW " << zw << ": " << plain.f() << " vs " << prepared.f();
      }
    }
  }
  EXPECT_EQ(differ, 0);
}

// The same comparison in the order the wing-wall stage searches: the
// sections of one wall one after the other, each starting from the plane
// that governed the one before, upwards and then downwards again, on decks
// of ordinary size where most blocks of planes are skipped.
TEST(GoldenResults, PreparedTrialWedgeSearchAlongAWallGivesTheSameThrust) {
  testing::DeckRandom r(0x5ec7105u);
  auto uniform = [&r](double lo, double hi) {
    return static_cast<float>(lo + (hi - lo) * static_cast<double>(r.next() >> 11) / 9007199254740992.0);
  };
  int differ = 0;
  for (int n = 0; n < 600; ++n) {
    Design d{};
    d.comb.PI = 3.14159f;
    const Real phai(r.one_in(2) ? 30.0f : uniform(15.0, 45.0));
    d.com1.PHAIR = phai / 180.0 * d.comb.PI;
    d.comb.GS = r.one_in(2) ? 19.0f : uniform(14.0, 23.0);
    d.comb.NN = uniform(0.2, 6.0);
    d.com2.D = r.one_in(5) ? 0.0f : uniform(0.0, 12.0);
    const float mn = uniform(0.5, 4.0), hw1 = uniform(0.3, 1.5), lw = uniform(0.0, 8.0);
    TrialWedges w;
    prepare_trial_wedges(d, w);
    ASSERT_TRUE(w.usable);
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 0; k <= 20; ++k) {
        const int i = pass == 0 ? k : 20 - k;
        const float zw = static_cast<float>(i) * lw / 20.0f / mn + hw1;
        Real plain, prepared;
        DOATUD(d, zw, plain);
        DOATUD(d, w, zw, prepared);
        if (plain.bits() != prepared.bits() && ++differ <= 5) {
          ADD_FAILURE() << "NN " << d.comb.NN << " D " << d.com2.D << " GS " << d.comb.GS << " PHAI "
                        << phai << " ZW " << zw << ": " << plain.f() << " vs " << prepared.f();
        }
      }
    }
  }
  EXPECT_EQ(differ, 0);
}

// The checksums are only as strong as the decks: the generated set must
// keep reaching the branches it was made for.
TEST(GoldenResults, GeneratedDecksReachEveryBranch) {
  std::vector<DeckCase> cases = testing::branch_cases();
  const std::vector<DeckCase> random = testing::random_cases(320);
  cases.insert(cases.end(), random.begin(), random.end());

  int stops = 0, undefined = 0, thin = 0, la2_zero = 0, corner = 0, full = 0;
  int lw_default = 0, lw_zero = 0, lw_capped = 0, no_side_b = 0;
  int d11_full = 0, d11_rising = 0, d11_mixed = 0, d1_full = 0, d1_rising = 0, d1_mixed = 0;
  for (const DeckCase& c : cases) {
    const Calculation r = calculate_design(c.deck, c.constants);
    if (r.outcome == Outcome::kSkewStop) {
      ++stops;
      continue;
    }
    const Design& d = r.d;
    if (!std::isfinite(d.comc.KEB1.f()) || !std::isfinite(d.com0.DY.f())) ++undefined;
    if (c.deck.D < 0.3f) ++thin;
    if (d.com3.LA2 == 0) ++la2_zero;
    if (d.com3.LA2 > 0 && d.com3.LB2 == 0) ++corner;
    if (d.com3.LB2 > 0) ++full;
    if (c.deck.LW < 0) ++lw_default;
    if (c.deck.LW == 0) ++lw_zero;
    if (c.deck.LW > 8.0f) ++lw_capped;
    if (c.deck.WSITA <= 45.0f) ++no_side_b;
    const float l11 = d.com3.LA - d.com3.LB + d.com3.LB11;
    if (d.com3.LA1 < d.com3.LB11) {
      ++d11_full;
    } else if (d.com3.LA1 >= l11) {
      ++d11_rising;
    } else {
      ++d11_mixed;
    }
    if (d.com3.LA1 < d.com3.LB) {
      ++d1_full;
    } else if (d.com3.LA1 >= d.com3.LA) {
      ++d1_rising;
    } else {
      ++d1_mixed;
    }
  }
  const std::pair<const char*, int> reached[] = {
      {"skew stop", stops},          {"undefined results", undefined},
      {"thin cover", thin},          {"cover over the whole plan", la2_zero},
      {"full cover in a corner", corner}, {"full cover at the inner end", full},
      {"default wing wall", lw_default}, {"no wing wall", lw_zero},
      {"capped wing wall", lw_capped},   {"side B wing wall unloaded", no_side_b},
      {"points 11 under full cover", d11_full}, {"points 11 under rising cover", d11_rising},
      {"points 11 under both", d11_mixed},      {"points 1 under full cover", d1_full},
      {"points 1 under rising cover", d1_rising}, {"points 1 under both", d1_mixed},
  };
  for (const auto& [branch, n] : reached) EXPECT_GE(n, 3) << branch;
}

}  // namespace
}  // namespace truv
