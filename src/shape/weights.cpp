#include "shape/weights.h"

namespace shape {

float DSPACE(const crystal::Cell&, int, int, int) { return 0.0f; }
void scaleAsemWeights(shell::Vorfax&, ShapeState&) {}
void listPlanesAndInvertWeights(shell::Vorfax&, const crystal::Cell&, ShapeState&) {}
void normaliseBfdhWeights(shell::Vorfax&, ShapeState&) {}

}  // namespace shape
