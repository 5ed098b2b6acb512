// A fixed, reproducible set of decks and constants that reaches every branch
// of the calculation: each cover case of the inner-section thrust and of the
// vertical load, each row of the cover-depth cases of the distribution
// tables, the default, zero and capped wing-wall lengths, a thin cover with
// the lower height allowance, small wing-wall angles, skew angles at the stop
// and near 90 degrees, and the decks whose results are undefined (no slope,
// no springs).  Used by the result checksums and by the benchmarks.
//
// The random part uses its own generator and maps its integers to floats with
// plain double arithmetic, so the decks are the same with every compiler and
// standard library.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <truv/deck.hpp>
#include "run/truv.hpp"

namespace truv::testing {

struct DeckCase {
  Deck deck;
  Constants constants;
};

// xorshift64*, one fixed sequence per start value.
class DeckRandom {
 public:
  explicit DeckRandom(std::uint64_t start) : s_(start) {}

  std::uint64_t next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 2685821657736338717ULL;
  }

  // One of the n + 1 evenly spaced values lo, ..., hi.
  float grid(double lo, double hi, int n) {
    const std::uint64_t k = next() % static_cast<std::uint64_t>(n + 1);
    return static_cast<float>(lo + (hi - lo) * static_cast<double>(k) / n);
  }

  bool one_in(int n) { return next() % static_cast<std::uint64_t>(n) == 0; }

  float pick(std::initializer_list<float> values) {
    return values.begin()[next() % values.size()];
  }

 private:
  std::uint64_t s_;
};

// The reference deck: B 5, H 3, L 10, T 0.5, D 3, skew and wing-wall angles
// 60, BETA0 = BETA = 1, PL 100, PHL 10, NN 1.5, NNW 1, MN 1.5, LW 4.
inline Deck base_deck() {
  Deck k;
  std::memset(k.title.data(), ' ', k.title.size());
  const float values[kDeckValues] = {5.0f, 3.0f, 10.0f, 0.5f, 0.5f, 0.5f, 3.0f, 60.0f, 60.0f,
                                     1.0f, 1.0f, 100.0f, 10.0f, 1.5f, 1.0f, 1.5f, 4.0f};
  for (int i = 0; i < kDeckValues; ++i) deck_value(k, i) = values[i];
  return k;
}

// Sets a deck quantity or a constant by name.
inline void set_value(DeckCase& c, std::string_view name, float v) {
  for (int i = 0; i < kDeckValues; ++i) {
    if (name == kDeckNames[i]) {
      deck_value(c.deck, i) = v;
      return;
    }
  }
  if (const ConstantInfo* k = find_constant(name)) c.constants.*(k->member) = v;
}

using Changes = std::vector<std::pair<std::string_view, float>>;

// The reference deck changed one branch at a time.
inline std::vector<DeckCase> branch_cases() {
  const std::vector<Changes> changes = {
      {},
      // Cover: zero, thin (lower wing-wall allowance), at 0.3, the three
      // cover cases of the inner section and the vertical load.
      {{"D", 0.0f}}, {{"D", 0.1f}}, {{"D", 0.29f}}, {{"D", 0.3f}}, {{"D", 0.5f}},
      {{"D", 1.0f}}, {{"D", 4.5f}}, {{"D", 4.9f}}, {{"D", 5.5f}}, {{"D", 6.0f}},
      {{"D", 6.8f}}, {{"D", 7.0f}}, {{"D", 10.0f}}, {{"D", 30.0f}},
      {{"D", 0.2f}, {"WSITA", 40.0f}}, {{"D", 0.5f}, {"LW", 8.0f}},
      // Wing-wall length: default, zero, short, capped.
      {{"LW", -1.0f}}, {{"LW", -5.0f}}, {{"LW", 0.0f}}, {{"LW", 0.5f}}, {{"LW", 8.0f}},
      {{"LW", 8.5f}}, {{"LW", 20.0f}}, {{"LW", 12.0f}, {"D", 0.0f}},
      // Skew: no angle, below and just above the stop, square.
      {{"SITA", 0.0f}}, {{"SITA", 20.0f}}, {{"SITA", 30.0f}}, {{"SITA", 30.9f}},
      {{"SITA", 31.0f}}, {{"SITA", 35.0f}}, {{"SITA", 45.0f}}, {{"SITA", 75.0f}},
      {{"SITA", 89.0f}}, {{"SITA", 89.99f}}, {{"SITA", 90.0f}}, {{"SITA", 120.0f}},
      {{"SITA", 90.0f}, {"D", 6.0f}}, {{"SITA", 35.0f}, {"D", 8.0f}},
      // Wing-wall angle: side B carries nothing up to 45 degrees.
      {{"WSITA", 0.0f}}, {{"WSITA", 20.0f}}, {{"WSITA", 45.0f}}, {{"WSITA", 45.1f}},
      {{"WSITA", 80.0f}}, {{"WSITA", 90.0f}},
      // Slopes: none (undefined results), negative, flat, steep.
      {{"NN", 0.0f}}, {{"NN", -1.0f}}, {{"NN", 0.2f}}, {{"NN", 0.5f}}, {{"NN", 1.0f}},
      {{"NN", 2.0f}}, {{"NN", 5.0f}}, {{"NN", 20.0f}}, {{"NN", 5.0f}, {"D", 0.2f}},
      {{"NNW", 0.0f}}, {{"NNW", 0.5f}}, {{"NNW", 2.0f}}, {{"NNW", 5.0f}},
      {{"NNW", 0.0f}, {"D", 12.0f}}, {{"NNW", 0.2f}, {"D", 30.0f}, {"LW", 8.0f}},
      {{"MN", 0.0f}}, {{"MN", 0.3f}}, {{"MN", 1.0f}}, {{"MN", 3.0f}}, {{"MN", 10.0f}},
      // Springs: none under the slab, none at the walls, none at all.
      {{"BETA", 0.0f}}, {{"BETA0", 0.0f}}, {{"BETA", 0.0f}, {"BETA0", 0.0f}},
      {{"BETA", 0.3f}, {"BETA0", 3.0f}},
      // Loads and section.
      {{"PL", 0.0f}}, {{"PL", 500.0f}}, {{"PHL", 0.0f}}, {{"PHL", 50.0f}},
      {{"B", 0.5f}}, {{"B", 10.0f}}, {{"H", 0.0f}, {"T1", 0.0f}, {"T2", 0.0f}},
      {{"L", 3.0f}}, {{"L", 50.0f}}, {{"T3", 0.0f}}, {{"T1", 1.2f}, {"T2", 0.3f}},
      // Constants: friction angle from none to a vertical plane, soil and
      // wing-wall allowances.
      {{"PHAI", 0.0f}}, {{"PHAI", 10.0f}}, {{"PHAI", 20.0f}}, {{"PHAI", 40.0f}},
      {{"PHAI", 45.0f}}, {{"PHAI", 60.0f}}, {{"PHAI", 80.0f}}, {{"PHAI", 90.0f}},
      {{"PHAI", 60.0f}, {"NN", 5.0f}}, {{"PHAI", 0.0f}, {"NN", 2000.0f}},
      {{"PHAI", 90.0f}, {"D", 6.0f}}, {{"GS", 0.0f}}, {{"GS", 0.0f}, {"D", 8.0f}},
      {{"GS", 15.0f}}, {{"K0", 0.0f}},
      {{"K0", 1.0f}}, {{"GC", 0.0f}}, {{"HW1", 0.0f}}, {{"HW1", 3.0f}},
      {{"HW2", 0.0f}, {"D", 0.2f}}, {{"HW2", 1.5f}, {"D", 0.1f}},
  };
  std::vector<DeckCase> cases;
  for (const Changes& c : changes) {
    DeckCase k{base_deck(), Constants{}};
    for (const auto& [name, v] : c) set_value(k, name, v);
    cases.push_back(k);
  }
  return cases;
}

// `count` decks with every quantity drawn from a plausible range, now and
// then replaced by 0 or a negative value; a quarter with other constants.
inline std::vector<DeckCase> random_cases(int count, std::uint64_t start = 0x5eedC0FFEE123457ULL) {
  DeckRandom r(start);
  std::vector<DeckCase> cases;
  for (int n = 0; n < count; ++n) {
    DeckCase c{base_deck(), Constants{}};
    Deck& k = c.deck;
    k.B = r.grid(0.5, 10.0, 95);
    k.H = r.grid(0.5, 6.0, 55);
    k.L = r.grid(2.0, 40.0, 76);
    k.T1 = r.grid(0.2, 1.0, 16);
    k.T2 = r.grid(0.2, 1.0, 16);
    k.T3 = r.grid(0.2, 1.0, 16);
    k.D = r.one_in(5) ? r.grid(0.0, 0.3, 6) : r.grid(0.0, 12.0, 120);
    k.SITA = r.one_in(4) ? r.grid(80.0, 90.0, 100) : r.grid(25.0, 90.0, 130);
    k.WSITA = r.grid(0.0, 90.0, 18);
    k.BETA0 = r.grid(0.2, 3.0, 28);
    k.BETA = r.grid(0.2, 3.0, 28);
    k.PL = r.grid(0.0, 300.0, 30);
    k.PHL = r.grid(0.0, 20.0, 20);
    k.NN = r.grid(0.3, 4.0, 37);
    k.NNW = r.grid(0.0, 3.0, 30);
    k.MN = r.grid(0.5, 4.0, 35);
    k.LW = r.one_in(6) ? r.pick({-1.0f, 0.0f, 9.0f}) : r.grid(0.5, 8.0, 75);
    if (r.one_in(12)) {
      // An edge value for one quantity: 0, or negative.
      const int i = static_cast<int>(r.next() % kDeckValues);
      deck_value(k, i) = r.pick({0.0f, -1.0f});
    }
    if (r.one_in(4)) {
      Constants& s = c.constants;
      s.PHAI = r.grid(0.0, 60.0, 60);
      s.GS = r.grid(15.0, 22.0, 14);
      s.K0 = r.grid(0.3, 0.7, 8);
      s.HW1 = r.grid(0.5, 1.5, 10);
      s.HW2 = r.grid(0.3, 1.0, 7);
    }
    cases.push_back(c);
  }
  return cases;
}

}  // namespace truv::testing
