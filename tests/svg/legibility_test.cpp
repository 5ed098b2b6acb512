// The drawing stays legible for every culvert of the deck's range: read back
// from the SVG, every text is set at 2.5 mm or more, and its box (from the
// width table the drawing measures with and the faces its style sheet names)
// is clear of every other text, of every stroke of the sheet but the light
// chart grid, of every marker, and inside its panel; and every figure is
// written as the report writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/svg.hpp"
#include "run/truv.hpp"
#include "tests/support.hpp"
#include "tests/svg/xml_reader.hpp"

namespace truv {
namespace {

using testing::XmlDocument;
using testing::XmlElement;

struct Box {
  double x0, y0, x1, y1;
};

struct Face {
  double size = 0.0;
  bool bold = false;
  bool mono = false;
};

// The faces of the text classes, read from the sheet's own style sheet.
std::map<std::string, Face> faces_of(const XmlDocument& doc) {
  std::map<std::string, Face> faces;
  for (const XmlElement& e : doc.elements) {
    if (e.name != "style") continue;
    static const std::regex kRule("\\.([A-Za-z0-9]+)\\{([^}]*)\\}");
    for (auto it = std::sregex_iterator(e.text.begin(), e.text.end(), kRule);
         it != std::sregex_iterator(); ++it) {
      const std::string body = (*it)[2];
      std::smatch m;
      if (!std::regex_search(body, m, std::regex("font-size:([0-9.]+)px"))) continue;
      Face f;
      f.size = std::stod(m[1]);
      f.bold = body.find("font-weight:bold") != std::string::npos;
      f.mono = body.find("monospace") != std::string::npos;
      faces[(*it)[1]] = f;
    }
  }
  return faces;
}

struct Text {
  std::string text;
  std::string panel;
  Box box;
};

// The panels of the sheet, as its frame lines divide it.
const std::map<std::string, Box> kPanels = {
    {"title-block", {5.0, 5.0, 415.0, 19.0}},     {"plan", {5.0, 19.0, 200.0, 202.0}},
    {"main-data", {200.0, 19.0, 415.0, 104.0}},   {"vertical-pressure", {200.0, 104.0, 415.0, 202.0}},
    {"horizontal-pressure", {5.0, 202.0, 415.0, 292.0}},
    // Above the plan, in its panel, when the deck fails a condition of the method.
    {"warnings", {5.0, 19.0, 200.0, 202.0}}};

double number(const XmlElement& e, const char* key) {
  const std::string* v = e.attribute(key);
  return v ? std::strtod(v->c_str(), nullptr) : 0.0;
}

std::vector<Text> texts_of(const XmlDocument& doc, std::vector<std::string>* faults) {
  const std::map<std::string, Face> faces = faces_of(doc);
  std::vector<Text> out;
  for (std::size_t i = 0; i < doc.elements.size(); ++i) {
    const XmlElement& e = doc.elements[i];
    if (e.name != "text") continue;
    const std::string cls = e.attribute("class") ? *e.attribute("class") : "";
    const auto face = faces.find(cls);
    if (face == faces.end()) {
      faults->push_back("'" + e.text + "' has no face (class '" + cls + "')");
      continue;
    }
    if (e.attribute("transform")) faults->push_back("'" + e.text + "' is turned");
    const double w =
        svg_internal::text_advance_em(e.text, face->second.bold, face->second.mono) *
        face->second.size;
    const std::string anchor = e.attribute("text-anchor") ? *e.attribute("text-anchor") : "start";
    const double x = number(e, "x"), y = number(e, "y");
    const double from = anchor == "middle" ? x - w / 2.0 : anchor == "end" ? x - w : x;
    Text t{e.text, "", {from, y - svg_internal::kAscent * face->second.size, from + w,
                        y + svg_internal::kDescent * face->second.size}};
    for (const auto& [id, panel] : kPanels) {
      if (doc.inside(static_cast<int>(i), doc.find_id(id))) t.panel = id;
    }
    out.push_back(t);
  }
  return out;
}

bool overlap(const Box& a, const Box& b) {
  constexpr double kTol = 0.01;  // the coordinates' two decimals
  return a.x0 + kTol < b.x1 && b.x0 + kTol < a.x1 && a.y0 + kTol < b.y1 && b.y0 + kTol < a.y1;
}

// True if the segment from (ax, ay) to (bx, by) passes through the inside
// of the box: the segment is clipped to the box's slabs in turn.
bool crosses(double ax, double ay, double bx, double by, const Box& box) {
  constexpr double kTol = 0.02;
  const Box b{box.x0 + kTol, box.y0 + kTol, box.x1 - kTol, box.y1 - kTol};
  double t0 = 0.0, t1 = 1.0;
  const double d[2] = {bx - ax, by - ay};
  const double lo[2] = {b.x0 - ax, b.y0 - ay};
  const double hi[2] = {b.x1 - ax, b.y1 - ay};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0.0) {
      if (lo[k] > 0.0 || hi[k] < 0.0) return false;
      continue;
    }
    double ta = lo[k] / d[k], tb = hi[k] / d[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

struct Segment {
  double ax, ay, bx, by;
  std::string what;
};

std::vector<std::pair<double, double>> points_of(const XmlElement& e) {
  std::vector<std::pair<double, double>> pts;
  std::stringstream in(*e.attribute("points"));
  std::string pair;
  while (in >> pair) {
    pts.push_back({std::strtod(pair.c_str(), nullptr),
                   std::strtod(pair.c_str() + pair.find(',') + 1, nullptr)});
  }
  return pts;
}

// Markers: the section points, the chart's value marks.
bool is_marker(const std::string& cls) { return cls == "ptm" || cls == "pvm" || cls == "qm"; }

// Every stroke of the sheet a text must not meet: outlines, inner faces,
// axes, dimension and extension lines, hatching, the edges of fills, chart
// curves, arrowheads and leaders.  Only the sheet, the panel borders (the
// panels are checked apart) and the light grid behind the charts are left
// out.
std::vector<Segment> strokes(const XmlDocument& doc) {
  std::vector<Segment> out;
  for (const XmlElement& e : doc.elements) {
    const std::string* cls = e.attribute("class");
    if (!cls || *cls == "sheet" || *cls == "frame" || *cls == "rule" || *cls == "grid" ||
        is_marker(*cls)) {
      continue;
    }
    if (e.name == "line") {
      out.push_back({number(e, "x1"), number(e, "y1"), number(e, "x2"), number(e, "y2"), *cls});
    } else if (e.name == "rect") {
      const double x = number(e, "x"), y = number(e, "y");
      const double x1 = x + number(e, "width"), y1 = y + number(e, "height");
      out.push_back({x, y, x1, y, *cls});
      out.push_back({x1, y, x1, y1, *cls});
      out.push_back({x1, y1, x, y1, *cls});
      out.push_back({x, y1, x, y, *cls});
    } else if (e.attribute("points")) {
      const auto pts = points_of(e);
      for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
        out.push_back({pts[k].first, pts[k].second, pts[k + 1].first, pts[k + 1].second, *cls});
      }
      if (e.name == "polygon" && pts.size() > 2) {
        out.push_back({pts.back().first, pts.back().second, pts[0].first, pts[0].second, *cls});
      }
    }
  }
  return out;
}

std::vector<Box> markers(const XmlDocument& doc) {
  std::vector<Box> out;
  for (const XmlElement& e : doc.elements) {
    const std::string* cls = e.attribute("class");
    if (!cls || !is_marker(*cls)) continue;
    if (e.name == "circle") {
      const double cx = number(e, "cx"), cy = number(e, "cy"), r = number(e, "r");
      out.push_back({cx - r, cy - r, cx + r, cy + r});
    } else if (e.name == "rect") {
      const double x = number(e, "x"), y = number(e, "y");
      out.push_back({x, y, x + number(e, "width"), y + number(e, "height")});
    }
  }
  return out;
}

// The smallest text the sheet may set, in mm on the A3 sheet (a capital
// height of about 1.8 mm).
constexpr double kSmallestText = 2.5;

// Every fault of legibility on the sheet.
std::vector<std::string> legibility_faults(const std::string& svg) {
  std::vector<std::string> faults;
  const XmlDocument doc = testing::read_xml(svg);
  if (!doc.ok) return {"not well-formed: " + doc.error};
  for (const auto& [cls, face] : faces_of(doc)) {
    if (face.size < kSmallestText) faults.push_back("text class '" + cls + "' is set below 2.5 mm");
  }
  const std::vector<Text> texts = texts_of(doc, &faults);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Text& a = texts[i];
    const auto panel = kPanels.find(a.panel);
    if (panel == kPanels.end()) {
      faults.push_back("'" + a.text + "' is in no panel");
    } else {
      const Box& p = panel->second;
      if (a.box.x0 < p.x0 || a.box.x1 > p.x1 || a.box.y0 < p.y0 || a.box.y1 > p.y1) {
        faults.push_back("'" + a.text + "' runs out of the " + a.panel + " panel");
      }
    }
    for (std::size_t k = i + 1; k < texts.size(); ++k) {
      if (overlap(a.box, texts[k].box)) {
        faults.push_back("'" + a.text + "' overlaps '" + texts[k].text + "'");
      }
    }
  }
  const std::vector<Segment> lines = strokes(doc);
  const std::vector<Box> marks = markers(doc);
  for (const Text& t : texts) {
    for (const Segment& s : lines) {
      if (crosses(s.ax, s.ay, s.bx, s.by, t.box)) {
        faults.push_back("'" + t.text + "' is crossed by a " + s.what + " line");
        break;
      }
    }
    for (const Box& m : marks) {
      if (overlap(t.box, m)) faults.push_back("'" + t.text + "' covers a marker");
    }
  }
  std::vector<std::string> plan_texts;
  for (const Text& t : texts) {
    if (t.panel == "plan") plan_texts.push_back(t.text);
  }
  for (const char* p : {"A0", "A01", "A11", "A1", "B0", "B11", "B1"}) {
    const bool found = std::any_of(plan_texts.begin(), plan_texts.end(), [&](const std::string& t) {
      std::stringstream in(t);
      std::string token;
      while (std::getline(in, token, '/')) {
        if (token == p) return true;
      }
      return false;
    });
    if (!found) faults.push_back(std::string("the plan has no label ") + p);
  }
  return faults;
}

// ---------------------------------------------------------------- geometries

struct Geometry {
  const char* name;
  float B, H, L, T, D, SITA, WSITA, LW;
  float T2 = 0.0f;  // the bottom slab, when it differs from T
};

void PrintTo(const Geometry& g, std::ostream* os) { *os << g.name; }

Deck deck_of(const Geometry& g) {
  Deck k = testing::reference_deck();
  k.B = g.B, k.H = g.H, k.L = g.L, k.T1 = k.T2 = k.T3 = g.T, k.D = g.D;
  if (g.T2 > 0.0f) k.T2 = g.T2;
  k.SITA = g.SITA, k.WSITA = g.WSITA, k.LW = g.LW;
  return k;
}

// Across the deck's range: skew from just above the skew stop to square,
// wing walls from 30 to 90 degrees, long and short, none and the default
// (-1), boxes from 1 m to 15 m wide and 2 m to 60 m long, no cover, cover
// rising over part of the box, and cover below D over all of it.
const Geometry kGeometries[] = {
    {"reference", 5.0f, 3.0f, 10.0f, 0.5f, 3.0f, 60.0f, 60.0f, 4.0f},
    {"long_skewed", 4.0f, 3.0f, 20.0f, 0.4f, 2.0f, 75.0f, 45.0f, -1.0f},
    {"wide_long_flat_wings", 12.0f, 3.0f, 40.0f, 0.5f, 2.0f, 75.0f, 30.0f, -1.0f},
    {"long_skew_40", 4.0f, 3.0f, 20.0f, 0.4f, 2.0f, 40.0f, 45.0f, -1.0f},
    {"skew_31", 5.0f, 3.0f, 10.0f, 0.5f, 3.0f, 31.0f, 60.0f, 4.0f},
    {"square_long_wings", 5.0f, 3.0f, 10.0f, 0.5f, 3.0f, 90.0f, 90.0f, 8.0f},
    {"smallest_no_cover", 1.0f, 1.0f, 2.0f, 0.2f, 0.0f, 90.0f, 45.0f, -1.0f},
    {"small_skewed_deep", 1.0f, 1.0f, 2.0f, 0.2f, 5.0f, 60.0f, 30.0f, 8.0f},
    {"largest_deep_cover", 15.0f, 6.0f, 60.0f, 1.0f, 20.0f, 60.0f, 30.0f, 8.0f},
    {"largest_square_no_wings", 15.0f, 6.0f, 60.0f, 1.0f, 3.0f, 90.0f, 90.0f, 0.0f},
    {"narrow_long_skewed", 1.0f, 1.0f, 60.0f, 0.2f, 1.0f, 35.0f, 90.0f, 8.0f},
    {"wide_short_square", 15.0f, 4.0f, 16.0f, 0.8f, 4.0f, 90.0f, 30.0f, 8.0f},
    {"medium_no_wings_no_cover", 6.0f, 3.0f, 24.0f, 0.5f, 0.0f, 50.0f, 60.0f, 0.0f},
    {"wings_at_skew_angle", 8.0f, 4.0f, 30.0f, 0.6f, 6.0f, 45.0f, 45.0f, 8.0f},
    {"short_wings_steep", 3.0f, 2.0f, 12.0f, 0.3f, 1.5f, 80.0f, 85.0f, -1.0f},
    // Crowded: the four points of the outer end within 2 m of a 60 m axis,
    // a small box at 1:200, long boxes nearly or fully square, with wings
    // of 0 and 8 m.
    {"crowded_outer_end", 15.0f, 6.0f, 60.0f, 0.8f, 15.0f, 85.0f, 35.0f, -1.0f},
    {"small_at_1_200", 2.0f, 2.0f, 20.0f, 0.3f, 1.5f, 75.0f, 45.0f, -1.0f, 0.35f},
    {"long_skew_88_wings_8", 4.0f, 3.0f, 60.0f, 0.4f, 2.0f, 88.0f, 60.0f, 8.0f},
    {"long_square_no_wings", 3.0f, 2.0f, 60.0f, 0.3f, 2.0f, 90.0f, 90.0f, 0.0f},
    {"long_narrow_skew_85", 1.5f, 1.5f, 50.0f, 0.25f, 1.0f, 85.0f, 45.0f, 8.0f},
    // Outside the method: a skew beyond square and wings beyond their cap,
    // with the warnings above the plan.
    {"outside_the_method", 5.0f, 3.0f, 10.0f, 0.5f, 3.0f, 120.0f, 60.0f, 12.0f},
};

class LegibleDrawing : public ::testing::TestWithParam<Geometry> {};

TEST_P(LegibleDrawing, NoTextMeetsAnotherTextAnOutlineOrItsBorder) {
  const Calculation result = calculate_design(deck_of(GetParam()));
  ASSERT_EQ(result.outcome, Outcome::kOk);
  const std::vector<std::string> faults = legibility_faults(culvert_svg(result));
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << all;
}

INSTANTIATE_TEST_SUITE_P(
    DeckRange, LegibleDrawing, ::testing::ValuesIn(kGeometries),
    [](const ::testing::TestParamInfo<Geometry>& info) { return std::string(info.param.name); });

// The checker itself finds what it looks for: texts written over each
// other, over an outline and over the border, and a missing point label.
TEST(LegibilityCheck, FindsOverlapsCrossingsAndMissingLabels) {
  const std::string head =
      "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 420 297\">"
      "<style>.lab{font-size:2.6px}</style><g id=\"plan\">";
  auto faults = [&](const std::string& body) { return legibility_faults(head + body + "</g></svg>"); };
  const std::string labels =
      "<text x=\"20.00\" y=\"150.00\" class=\"lab\">A0/A01/A11/A1/B0/B11/B1</text>";
  EXPECT_EQ(faults(labels).size(), 0u);
  // "LW = 4.000" is about 14 mm long at 2.6 mm: one 10 mm to the right overlaps it.
  EXPECT_EQ(faults(labels + "<text x=\"50.00\" y=\"50.00\" class=\"lab\">LW = 4.000</text>"
                            "<text x=\"60.00\" y=\"50.00\" class=\"lab\">LW = 4.000</text>")
                .size(),
            1u);
  EXPECT_EQ(faults(labels + "<text x=\"50.00\" y=\"50.00\" class=\"lab\">LA1</text>"
                            "<line x1=\"52.00\" y1=\"40.00\" x2=\"52.00\" y2=\"60.00\" class=\"dim\"/>")
                .size(),
            1u);
  EXPECT_EQ(faults(labels + "<text x=\"199.00\" y=\"50.00\" class=\"lab\">LA1</text>").size(), 1u);
  // Any stroke, in any panel: an inner face through a point name, a chart
  // curve through a value; and a value under a chart marker.
  EXPECT_EQ(faults(labels + "<text x=\"50.00\" y=\"50.00\" class=\"lab\">B11</text>"
                            "<line x1=\"40.00\" y1=\"49.50\" x2=\"70.00\" y2=\"49.50\" class=\"hidden\"/>")
                .size(),
            1u);
  EXPECT_EQ(faults(labels + "<text x=\"50.00\" y=\"50.00\" class=\"lab\">20.02</text>"
                            "<polyline points=\"45.00,52.00 60.00,47.00\" class=\"pvline\"/>")
                .size(),
            1u);
  EXPECT_EQ(faults(labels + "<text x=\"50.00\" y=\"50.00\" class=\"lab\">20.02</text>"
                            "<circle cx=\"52.00\" cy=\"49.00\" r=\"0.70\" class=\"pvm\"/>")
                .size(),
            1u);
  // The light grid behind a chart is no fault.
  EXPECT_EQ(faults(labels + "<text x=\"50.00\" y=\"50.00\" class=\"lab\">20.02</text>"
                            "<line x1=\"52.00\" y1=\"40.00\" x2=\"52.00\" y2=\"60.00\" class=\"grid\"/>")
                .size(),
            0u);
  // Text set below 2.5 mm.
  EXPECT_EQ(legibility_faults("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\">"
                              "<style>.lab{font-size:2.6px}.sm{font-size:2.2px}</style><g id=\"plan\">" +
                              labels + "</g></svg>")
                .size(),
            1u);
  EXPECT_EQ(faults("<text x=\"20.00\" y=\"150.00\" class=\"lab\">A0/A01/A11/A1/B0/B11</text>").size(),
            1u);
}

// ---------------------------------------------------------------- figures

// The drawing writes a figure as the report does: rounded from the float's
// exact value with ties away from zero (0.03125 is exactly half-way between
// 0.0312 and 0.0313), and a small negative keeps its sign.
TEST(DrawingFigures, AreTheReportsFigures) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0.03125, 4, "0.0313"},  {-0.03125, 4, "-0.0313"}, {-0.00004, 4, "-0.0000"},
      {2.5, 0, "3"},           {0.125, 2, "0.13"},       {11.7321, 3, "11.732"},
      {0.0, 2, "0.00"},        {1234.5, 2, "1234.50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(svg_internal::figure_text(c.value, c.decimals), c.text) << c.value;
  }
  // And on the sheet: a coefficient exactly on a tie and a reaction just
  // below zero.
  Calculation r = calculate_design(testing::reference_deck());
  r.d.comc.KEA1 = 0.03125f;
  r.d.comc.QA0 = -0.00004f;
  const XmlDocument doc = testing::read_xml(culvert_svg(r));
  ASSERT_TRUE(doc.ok) << doc.error;
  auto texts = [&](const char* id) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < doc.elements.size(); ++i) {
      if (doc.elements[i].name == "text" && doc.inside(static_cast<int>(i), doc.find_id(id))) {
        out.push_back(doc.elements[i].text);
      }
    }
    return out;
  };
  const auto a1 = texts("horizontal-pressure-A1");
  EXPECT_NE(std::find(a1.begin(), a1.end(), "KEA1 = 0.0313"), a1.end());
  const auto side_a = texts("vertical-pressure-side-A");
  EXPECT_NE(std::find(side_a.begin(), side_a.end(), "-0.00"), side_a.end());
}

// Runs of blanks in the title are kept when the sheet is shown.
TEST(DrawingTitle, KeepsItsBlanks) {
  Deck deck = testing::reference_deck();
  const std::string title = "REFERENCE  BOX CULVERT  B=5.0 H=3.0";
  std::copy(title.begin(), title.end(), deck.title.begin());
  Calculation r = calculate_design(deck);
  const std::string svg = culvert_svg(r);
  const XmlDocument doc = testing::read_xml(svg);
  ASSERT_TRUE(doc.ok) << doc.error;
  bool found = false;
  for (const XmlElement& e : doc.elements) {
    if (e.name == "text" && e.text == title) {
      found = true;
      ASSERT_TRUE(e.attribute("xml:space"));
      EXPECT_EQ(*e.attribute("xml:space"), "preserve");
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace truv
