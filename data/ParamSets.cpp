#include "data/ParamSets.h"

namespace quillon::data {
void drop_btparam_store() {}
} // namespace quillon::data
