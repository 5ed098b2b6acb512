#include "lateral/lateral.hpp"

namespace truv {

// Near its outer end wall B meets earth only below the line rising from its
// bottom at the outer end to HB11 at LB11; the line crosses the top of the
// wall at LBS1.  Beyond LB11 the wall runs under the embankment slope, then
// under the level cover.
void PA(Design& d) {
  const COM2& c2 = d.com2;
  const COM3& c3 = d.com3;
  const COM4& c4 = d.com4;
  const COMB& cb = d.comb;
  COM6& c6 = d.com6;
  COM7& c7 = d.com7;
  Real PR, ER, GR;

  // Triangle below the earth line over LBS1.
  c6.PB1 = c2.H0 * c2.H0 * c3.LBS1 * cb.K0 * cb.GS / 6.0;
  c6.EB1 = c3.LB - 0.75 * c3.LBS1;
  c7.GY1B = c2.H0 / 4.0;

  // From LBS1 to LB11 the earth line lies above the top of the wall.
  ALFF(d, c3.LBS2.f(), 0.0f, F(c3.LB11 / c4.HB11), PR, ER, GR);
  c6.PB2 = PR;
  c6.EB2 = c3.LB - c3.LBS1 - ER;
  c7.GY2B = GR;

  // Under the embankment slope beyond the wing wall.
  ALFF(d, c3.LBS3.f(), F(c4.HB11 - c2.H0), d.com1.NX.f(), PR, ER, GR);
  c6.PB3 = PR;
  c6.EB3 = c3.LBS4 + c3.LBS3 - ER;
  c7.GY3B = GR;

  // Under the level cover at the inner end.
  ALFF(d, c3.LBS4.f(), F(c4.HB1 - c2.H0), 1.0E30f, PR, ER, GR);
  c6.PB4 = PR;
  c6.EB4 = c3.LBS4 / 2.0;
  c7.GY4B = GR;
}

}  // namespace truv
