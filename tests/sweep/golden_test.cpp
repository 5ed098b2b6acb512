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
#include <cstring>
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

// Every word of the blocks, the values held beside them, the outcome and the
// kept spring system.
void add_result(Fnv1a& h, const Calculation& r) {
  static_assert(sizeof(Design) % sizeof(Real) == 0);
  std::array<std::uint32_t, sizeof(Design) / sizeof(Real)> words;
  std::memcpy(words.data(), &r.d, sizeof(Design));
  for (const std::uint32_t w : words) h.add_word(w);
  h.add(r.EQIVM);
  h.add(r.K1);
  const std::int32_t outcome = static_cast<std::int32_t>(r.outcome);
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

TEST(GoldenResults, BranchDecksAreUnchangedBitForBit) {
  EXPECT_EQ(checksum(testing::branch_cases()), "0xa524d1a8ef8dccfb");
}

TEST(GoldenResults, RandomDecksAreUnchangedBitForBit) {
  EXPECT_EQ(checksum(testing::random_cases(320)), "0x434f3ca6136c4cef");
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
