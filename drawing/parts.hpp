// The parts of the sheet, each drawn into its own panel.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "drawing/canvas.hpp"
#include "report/run_info.hpp"
#include "run/truv.hpp"

namespace truv {
namespace drawing {


// The seven section points with everything drawn for each.
struct SectionPoint {
  const char* name;
  bool side_b;
  double x;      // distance from the inner end, m
  double cover;  // cover depth, m
  double pv;     // vertical earth pressure, kN/m2
  double q;      // bottom-slab reaction, kN/m2
  double ke;     // equivalent earth-pressure coefficient
  const char* pv_name;
  const char* q_name;
  const char* ke_name;
  const char* table_name;
  std::array<double, 9> py;  // horizontal pressure, bottom row first, kN/m2
};


std::vector<SectionPoint> section_points(const Design& d);

// The whole sheet, with its title block naming the run.
void draw_sheet(Canvas& cv, const Calculation& r, const RunInfo& run);

// What the title block and the book's cover say of the run: the deck's title
// (a placeholder for a blank one), the program, and a calculation that ended
// with its figures.
std::string shown_title(const Calculation& r);
std::string program_text(const RunInfo& run);
inline constexpr const char* kComplete = "calculation complete";
inline constexpr const char* kCompleteNotFinite =
    "calculation complete \xE2\x80\x94 some results are not finite numbers";

// The plan of the box, its wing walls, dimensions, angles and section points.
void draw_plan(Canvas& cv, const Calculation& r, Box area);

// The horizontal earth pressure over the wall height, one diagram a point.
void draw_horizontal_pressure(Canvas& cv, const Calculation& r, const std::vector<SectionPoint>& points,
                              Box area);

// The vertical earth pressure and the bottom-slab reaction along each wall.
void draw_vertical(Canvas& cv, const std::vector<SectionPoint>& points, Box area);

}  // namespace drawing
}  // namespace truv
