/*
 * Supplies the default DetailCalculators as a value-initialised object, adding no entries.
 */
#include "client/overlay/detail_calculators.h"

namespace vardant::overlay {

DetailCalculators default_detail_calculators() { return {}; }

}  // namespace vardant::overlay
