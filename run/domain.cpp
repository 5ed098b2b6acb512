#include "run/domain.hpp"

#include <optional>
#include <string>

#include "core/fields.hpp"
#include "core/shortest.hpp"
#include "distribution/distribution.hpp"
#include "geometry/sidpres.hpp"

namespace truv {

namespace {

// What each condition looks at.
struct Subject {
  const Deck& deck;
  const Design& geometry;
  bool geometry_formed;
  std::string_view reader_note;
};

// A deck's value as it was entered: the shortest form that reads back as
// the same float ("12", "0.5", "-1").
std::string entered(float v) { return shortest(v, "NaN"); }

// A computed figure as the report prints it, to four decimals.
std::string figure(float v) { return figure_text(v); }

using Reason = std::optional<std::string>;

// 0 < angle <= 90, as the skew geometry and the wing-wall loads take it.
Reason angle_range(std::string_view name, float v, std::string_view what) {
  if (v > 0.0f && v <= 90.0f) return std::nullopt;
  std::string text = std::string(name) + " = " + entered(v) + " deg is outside 0 < " +
                     std::string(name) + " <= 90: " + std::string(what);
  return text;
}

Reason skew_angle(const Subject& s) {
  const float v = s.deck.SITA;
  if (v > 90.0f && v < 180.0f) {
    return angle_range("SITA", v,
                       "the skew angle is measured so that 90 is a square crossing; beyond 90 "
                       "side A is no longer the longer wall and section points fall outside "
                       "the box (the same culvert skewed the other way is SITA = " +
                           entered(180.0f - v) + " with the sides A and B swapped)");
  }
  return angle_range("SITA", v,
                     "the skew angle is measured so that 90 is a square crossing and smaller "
                     "angles are more skewed");
}

Reason wing_wall_angle(const Subject& s) {
  return angle_range("WSITA", s.deck.WSITA,
                     "the wing walls' thrust is resolved along and across the culvert axis "
                     "with this angle, and outside the range one of its parts changes sign, as "
                     "if the wing walls pulled on the box");
}

// A deck value that must be greater than 0.
struct Positive {
  std::string_view id;
  std::string_view name;
  float Deck::*value;
  std::string_view unit;  // with its leading blank, or empty
  std::string_view what;
};

const Positive kPositive[] = {
    {"B-not-positive", "B", &Deck::B, " m", "the inner width of the box"},
    {"H-not-positive", "H", &Deck::H, " m", "the inner height of the box"},
    {"L-not-positive", "L", &Deck::L, " m", "the length of the culvert"},
    {"T1-not-positive", "T1", &Deck::T1, " m", "a slab thickness"},
    {"T2-not-positive", "T2", &Deck::T2, " m", "a slab thickness"},
    {"T3-not-positive", "T3", &Deck::T3, " m", "the side-wall thickness"},
    {"BETA0-not-positive", "BETA0", &Deck::BETA0, "", "the bottom slab's reaction coefficient"},
    {"BETA-not-positive", "BETA", &Deck::BETA, "", "the side walls' reaction coefficient"},
    {"NN-not-positive", "NN", &Deck::NN, "", "the embankment's slope ratio"},
    {"NNW-not-positive", "NNW", &Deck::NNW, "", "the slope ratio of the wing walls"},
    {"MN-not-positive", "MN", &Deck::MN, "", "the slope ratio in front of the wing walls"},
};

Reason positive(const Positive& p, const Subject& s) {
  const float v = s.deck.*p.value;
  if (v > 0.0f) return std::nullopt;
  return std::string(p.name) + " = " + entered(v) + std::string(p.unit) + ": " +
         std::string(p.what) + " must be greater than 0";
}

Reason negative_cover(const Subject& s) {
  if (!(s.deck.D < 0.0f)) return std::nullopt;
  return "D = " + entered(s.deck.D) +
         " m: the earth cover cannot be negative (0 is a box with its top at the ground)";
}

Reason wing_wall_cap(const Subject& s) {
  const float lw = s.deck.LW;
  if (lw > kLongestWingWall) {
    return "LW " + entered(lw) + " m is longer than the " + entered(kLongestWingWall) +
           " m the wing walls are taken to; " + entered(kLongestWingWall) + " m is used";
  }
  // The default length, asked for by a negative LW, is cut the same way.
  if (lw < 0.0f && s.geometry_formed && s.geometry.com3.LW.f() == kLongestWingWall) {
    return "the default wing-wall length (LW = " + entered(lw) + " asks for it) reaches the " +
           entered(kLongestWingWall) + " m the wing walls are taken to; " +
           entered(kLongestWingWall) + " m is used";
  }
  return std::nullopt;
}

// A01 and B11 lie LB11 from the outer ends of their walls, A11 L11 from
// that of side A; every point must lie on its wall.
Reason points_outside(const Subject& s) {
  if (!s.geometry_formed) return std::nullopt;
  const COM3& c3 = s.geometry.com3;
  const float la = c3.LA.f(), lb = c3.LB.f(), lb11 = c3.LB11.f();
  const float l11 = section_covers(s.geometry).L11.f();
  struct Point {
    std::string_view name;
    float at;
    float wall;
  };
  const Point points[] = {{"A01", lb11, la}, {"A11", l11, la}, {"B11", lb11, lb}};
  std::string list;
  for (const Point& p : points) {
    if (p.at >= 0.0f && p.at <= p.wall) continue;
    if (!list.empty()) list += ", ";
    list += std::string(p.name) + " at " + figure(p.at) + " m along side " + p.name[0] + " (0 to " +
            figure(p.wall) + " m)";
  }
  if (list.empty()) return std::nullopt;
  return "section points fall outside the box: " + list +
         "; the pressures and reactions given for them belong to no point of the walls";
}

// The covers at the section points follow from D and the geometry; with D
// itself negative its own warning names the cause.
Reason covers_negative(const Subject& s) {
  if (!s.geometry_formed || s.deck.D < 0.0f) return std::nullopt;
  const SectionCovers c = section_covers(s.geometry);
  struct Cover {
    std::string_view name;
    float value;
  };
  const Cover covers[] = {{"D01A", c.D01A.f()}, {"D11A", c.D11A.f()}, {"D11B", c.D11B.f()},
                          {"D1A", c.D1A.f()},   {"D1B", c.D1B.f()}};
  std::string list;
  for (const Cover& k : covers) {
    if (!(k.value < 0.0f)) continue;
    if (!list.empty()) list += ", ";
    list += std::string(k.name) + " = " + figure(k.value) + " m";
  }
  if (list.empty()) return std::nullopt;
  return "the cover computed at section points is negative (" + list +
         "): the earth pressures there are not those of any embankment";
}

Reason left_over(const Subject& s) {
  if (s.reader_note.empty()) return std::nullopt;
  return std::string(s.reader_note);
}

constexpr std::string_view kLeftOver = "values-left-over";

struct Condition {
  std::string_view id;
  Reason (*check)(const Subject&);
};

// The table, in the order its warnings are given.  The positive deck
// values are a table of their own (kPositive), looked at after the angles.
const Condition kBefore[] = {
    {kLeftOver, left_over},
    {"SITA-range", skew_angle},
    {"WSITA-range", wing_wall_angle},
};
const Condition kAfter[] = {
    {"D-negative", negative_cover},
    {"LW-capped", wing_wall_cap},
    {"section-points-outside", points_outside},
    {"cover-negative", covers_negative},
};

}  // namespace

std::vector<DomainWarning> domain_warnings(const Deck& deck, const Design& geometry,
                                           bool geometry_formed, std::string_view reader_note) {
  const Subject s{deck, geometry, geometry_formed, reader_note};
  std::vector<DomainWarning> out;
  auto add = [&out](std::string_view id, Reason r) {
    if (r) out.push_back({id, std::move(*r), id != kLeftOver});
  };
  for (const Condition& c : kBefore) add(c.id, c.check(s));
  for (const Positive& p : kPositive) add(p.id, positive(p, s));
  for (const Condition& c : kAfter) add(c.id, c.check(s));
  return out;
}

}  // namespace truv
