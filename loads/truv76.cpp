#include "loads/loads.hpp"

namespace truv {

// 1 + 0.207 r - 0.0143 r^2 with r = HM/B0: the load on the top slab grows
// with the cover relative to the width of the box.  No bound on r.
void TRUV76(const Design& d, Real& ALF, float hm) {
  const Ext HM = hm;
  const Real& B0 = d.com2.B0;
  ALF = HM * 0.207f / B0 + 1.0 - (HM / B0) * (HM / B0) * 0.0143f;
}

}  // namespace truv
