#include "shape/weights.h"

#include <cmath>

#include "crystal/metric/plane_metric.h"
#include "shape/sorts.h"

namespace shape {

namespace {

bool isBfdh(const shell::Vorfax& vx) { return vx.set.IRSET(shell::irs::Method) == 2; }

// One "(3I4,F12.4)" line per plane: h, k, l and the weight.
void listWeights(shell::Vorfax& vx, const PlaneList& p, int i) {
  const Miller& hkl = p.IPLANE[static_cast<std::size_t>(i)];
  vx.log.put("(3I4,F12.4)", hkl[0], hkl[1], hkl[2], p.PLANEE[static_cast<std::size_t>(i)]);
}

}  // namespace

// The volume of the cosines (VCEL) and this sum in its own order, not the
// plane metric's MODQ: either would move the spacings that the run log lists.
float DSPACE(const crystal::Cell& CELL, int h, int k, int l) {
  const crystal::metric::ReciprocalCell r = crystal::metric::reciprocalCell(
      {CELL[0], CELL[1], CELL[2], CELL[3] / crystal::CNVRT, CELL[4] / crystal::CNVRT,
       CELL[5] / crystal::CNVRT},
      crystal::VCEL(CELL));
  const float AS = r.aStar, BS = r.bStar, CS = r.cStar;
  const float CALS = r.cosAlphaStar, CBES = r.cosBetaStar, CGAS = r.cosGammaStar;
  const float H = static_cast<float>(h), K = static_cast<float>(k), L = static_cast<float>(l);
  const float S = H * H * (AS * AS) + K * K * (BS * BS) + L * L * (CS * CS) +
                  2.0f * H * K * AS * BS * CGAS + 2.0f * H * L * AS * CS * CBES +
                  2.0f * K * L * BS * CS * CALS;
  return 2.0f * std::sqrt(std::fabs(S));
}

void scaleAsemWeights(shell::Vorfax& vx, ShapeState& state) {
  PlaneList& p = state.planes;
  WeightRange& w = state.weights;
  PSORT(p, p.NPLANE);
  vx.log.free();
  vx.log.free("HABIT added slice energy -1*kcal/mol");
  for (int i = 0; i < p.NPLANE; ++i) listWeights(vx, p, i);
  vx.log.free();
  if (!(w.EMAX > 100.0f)) return;
  vx.log.free();
  vx.log.free("HABIT added slice energy *-1 scaled");
  for (int i = 0; i < p.NPLANE; ++i) {
    float& e = p.PLANEE[static_cast<std::size_t>(i)];
    e = (90.0f * e) / w.EMAX;
    listWeights(vx, p, i);
  }
  w.EMIN = (90.0f * w.EMIN) / w.EMAX;
  w.EMAX = 90.0f;
  vx.log.free();
}

void listPlanesAndInvertWeights(shell::Vorfax& vx, const crystal::Cell& CELL, ShapeState& state) {
  PlaneList& p = state.planes;
  const bool bfdh = isBfdh(vx);
  vx.log.free(bfdh ? "1 / d PLANE List after SYMMOPS" : "PLANE List after SYMMOPS");
  vx.log.free("             ASEM(100/AE)       (1/d)");
  for (int i = 0; i < p.NPLANE; ++i) {
    const Miller& hkl = p.IPLANE[static_cast<std::size_t>(i)];
    float& e = p.PLANEE[static_cast<std::size_t>(i)];
    state.weights.T1 = DSPACE(CELL, hkl[0], hkl[1], hkl[2]);
    // The last column is 1 / DSPACE: half the interplanar spacing.
    vx.log.put("(3I4,2F12.4)", hkl[0], hkl[1], hkl[2], 100.0f / e, 1.0f / state.weights.T1);
    e = 1.0f / e;
    if (bfdh) e = 1.0f / state.weights.T1;
  }
}

void normaliseBfdhWeights(shell::Vorfax& vx, ShapeState& state) {
  PlaneList& p = state.planes;
  PSORT2(p, p.NPLANE);
  if (p.NPLANE >= 1) {
    // The plane of smallest spacing is last: it gets exactly 10.0.
    const auto last = static_cast<std::size_t>(p.NPLANE - 1);
    state.weights.T1 = p.PLANEE[last];
    p.PLANEE[last] = 10.0f;
    for (std::size_t i = 0; i < last; ++i) p.PLANEE[i] = (10.0f * p.PLANEE[i]) / state.weights.T1;
  }
  vx.log.free();
  vx.log.free("1 / d");
  for (int i = 0; i < p.NPLANE; ++i) listWeights(vx, p, i);
  vx.log.free();
}

}  // namespace shape
