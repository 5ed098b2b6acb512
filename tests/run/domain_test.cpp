// The conditions of the method a deck can fail, each with its warning; the
// figures in the reasons are worked by hand from the reference deck.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "run/domain.hpp"
#include "run/truv.hpp"
#include "support.hpp"

namespace truv {
namespace {

struct Case {
  const char* name;
  std::function<void(Deck&)> change;
  std::vector<std::string_view> ids;    // exactly these, in this order
  std::vector<std::string> reason_has;  // each in some reason
};

std::vector<std::string_view> ids_of(const std::vector<DomainWarning>& w) {
  std::vector<std::string_view> ids;
  for (const DomainWarning& x : w) ids.push_back(x.id);
  return ids;
}

std::string reasons_of(const std::vector<DomainWarning>& w) {
  std::string all;
  for (const DomainWarning& x : w) all += x.reason + "\n";
  return all;
}

TEST(DomainWarnings, EachConditionTheDeckFailsGivesOneWarning) {
  const Case cases[] = {
      {"reference deck", [](Deck&) {}, {}, {}},
      {"square crossing", [](Deck& k) { k.SITA = 90.0f; }, {}, {}},
      {"LW at its cap", [](Deck& k) { k.LW = 8.0f; }, {}, {}},
      {"no cover", [](Deck& k) { k.D = 0.0f; }, {}, {}},
      {"no wing walls", [](Deck& k) { k.LW = 0.0f; }, {}, {}},
      // LA = 10 + 3/tan 120 = 8.2679(5), LB = 11.7320(5), LB11 = 4 cos 120
      // = -2, L11 = LA - LB + LB11 = -5.4641; NX = 1.5/sin 120 = 1.7321, so
      // D01A = D11B = LB11/NX = -1.1547 and D11A = L11/NX = -3.1547.
      {"SITA 120",
       [](Deck& k) { k.SITA = 120.0f; },
       {"SITA-range", "section-points-outside", "cover-negative"},
       {"SITA = 120 deg is outside 0 < SITA <= 90", "90 is a square crossing", "SITA = 60",
        "A01 at -2.0000 m", "A11 at -5.4641 m", "B11 at -2.0000 m", "D11A = -3.1547 m",
        "D01A = -1.1547 m", "D11B = -1.1547 m"}},
      // 4 cos 90.5 = -0.0349; LA - LB = -6/tan 90.5 = -0.0524, so L11 =
      // -0.0873 and D11A = -0.0873 sin 90.5 / 1.5 = -0.0582.
      {"SITA 90.5",
       [](Deck& k) { k.SITA = 90.5f; },
       {"SITA-range", "section-points-outside", "cover-negative"},
       {"SITA = 90.5 deg", "A11 at -0.0873 m", "D11A = -0.0582 m"}},
      {"SITA 0 stops on the skew check", [](Deck& k) { k.SITA = 0.0f; }, {"SITA-range"}, {"SITA = 0 deg"}},
      {"WSITA 100", [](Deck& k) { k.WSITA = 100.0f; }, {"WSITA-range"}, {"WSITA = 100 deg is outside 0 < WSITA <= 90"}},
      {"WSITA 0", [](Deck& k) { k.WSITA = 0.0f; }, {"WSITA-range"}, {}},
      // A negative D is named once, as itself: the covers it gives follow.
      {"D -1", [](Deck& k) { k.D = -1.0f; }, {"D-negative"}, {"D = -1 m"}},
      {"LW 12",
       [](Deck& k) { k.LW = 12.0f; },
       {"LW-capped"},
       {"LW 12 m is longer than the 8 m the wing walls are taken to; 8 m is used"}},
      // The default 0.5 - T3 + (H0 - 0.2 - T2) MN = 3.3 MN is 9.9 m for MN = 3.
      {"default LW above the cap",
       [](Deck& k) { k.LW = -1.0f, k.MN = 3.0f; },
       {"LW-capped"},
       {"default wing-wall length", "8 m is used"}},
      {"default LW below the cap", [](Deck& k) { k.LW = -1.0f; }, {}, {}},
      {"no thicknesses",
       [](Deck& k) { k.T1 = k.T2 = k.T3 = 0.0f; },
       {"T1-not-positive", "T2-not-positive", "T3-not-positive"},
       {"T1 = 0 m", "T3 = 0 m: the side-wall thickness must be greater than 0"}},
      // B0 = -4 makes LA = 10 - 2/tan 60 = 8.8453 the shorter wall and
      // L11 = 8.8453 - 11.1547 + 2 = -0.3094, D11A = L11/NX = -0.1786.
      {"negative box",
       [](Deck& k) { k.B = -5.0f, k.H = 0.0f; },
       {"B-not-positive", "H-not-positive", "section-points-outside", "cover-negative"},
       {"B = -5 m", "H = 0 m", "A11 at -0.3094 m", "D11A = -0.1786 m"}},
      {"no slope ratios or reaction coefficients",
       [](Deck& k) { k.BETA0 = k.BETA = 0.0f, k.NN = -1.5f, k.NNW = k.MN = 0.0f; },
       {"BETA0-not-positive", "BETA-not-positive", "NN-not-positive", "NNW-not-positive",
        "MN-not-positive"},
       {"BETA0 = 0: the bottom slab's reaction coefficient", "NN = -1.5: "}},
  };
  for (const Case& c : cases) {
    Deck k = testing::reference_deck();
    c.change(k);
    const Calculation r = calculate_design(k);
    EXPECT_EQ(ids_of(r.warnings), c.ids) << c.name;
    const std::string reasons = reasons_of(r.warnings);
    for (const std::string& text : c.reason_has) {
      EXPECT_NE(reasons.find(text), std::string::npos) << c.name << ": " << text << "\n" << reasons;
    }
  }
}

TEST(DomainWarnings, ValuesLeftOverAreOneWarningOfTheTable) {
  const std::string note = "culvert.deck:3:46: '4' after the last value (LW) is ignored";
  Deck k = testing::reference_deck();
  k.WSITA = 0.0f;
  const Calculation r = calculate_design(k, {}, note);
  ASSERT_EQ(ids_of(r.warnings), (std::vector<std::string_view>{"values-left-over", "WSITA-range"}));
  EXPECT_EQ(r.warnings[0].reason, note);
  // A doubt about the reading; the angle is outside the method.
  EXPECT_FALSE(r.warnings[0].outside_domain);
  EXPECT_TRUE(r.warnings[1].outside_domain);
}

TEST(DomainWarnings, TheFiguresAreTheSameWithOrWithoutThem) {
  Deck k = testing::reference_deck();
  k.SITA = 120.0f;
  k.LW = 12.0f;
  const Calculation warned = calculate_design(k, {}, "deck:3:1: '1' after the last value");
  const Calculation plain = calculate_design(k);
  EXPECT_EQ(std::memcmp(&warned.d, &plain.d, sizeof warned.d), 0);
  // The cap is the geometry's: the stored length is 8 m.
  EXPECT_EQ(warned.d.com3.LW.f(), 8.0f);
}

}  // namespace
}  // namespace truv
