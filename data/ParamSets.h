// Parameter sets of the battle logic (the data file "btParam").
#pragma once

namespace quillon::data {
// Destroys the loaded parameter sets; the next use reads the file again.
void drop_btparam_store();
} // namespace quillon::data
