#include "lateral/lateral.hpp"

namespace truv {

void LOAD(Design& d) {
  const COM2& c2 = d.com2;
  const COM3& c3 = d.com3;
  COM6& c6 = d.com6;
  COM7& c7 = d.com7;
  Real PR, ER, GR;

  // Outer strip: the cover rises from 0 at the outer end by 1 per NX.  The
  // kernel measures from the outer end; the wall's arms are from the inner end.
  ALFF(d, c3.LA1.f(), 0.0f, d.com1.NX.f(), PR, ER, GR);
  c6.PA1 = PR;
  c6.EA1 = c3.LA - ER;
  c7.GY1A = GR;

  // Inner strip under the level full cover.
  ALFF(d, c3.LA2.f(), c2.D.f(), 1.0E30f, PR, ER, GR);
  c6.PA2 = PR;
  c6.EA2 = c3.LA2 / 2.0;
  c7.GY2A = GR;

  // Uniform horizontal surcharge over the whole of wall A.
  c6.PAL = d.comb.PHL * c2.H0 * c3.LA;
  c6.EPAL = c3.LA / 2.0;
  c7.GYAP = c2.H0 / 2.0;
}

}  // namespace truv
