// The factories of the HUD commands under the names the act sequencer knows them by; each makes the same
// command as the handle's operation.
#pragma once

#include "battle/interface/interface_t.h"

namespace quillon::Interface {

driver::node_ptr make_log_callback(const interface_t& iface, uint64_t serial, basic_string_t<char16_t> text);
driver::node_ptr make_mp_callback(const interface_t& iface, int32_t mp, int32_t max, bool jump);
driver::node_ptr make_dp_callback(const interface_t& iface, int32_t value, bool flag);
driver::node_ptr make_level_callback(const interface_t& iface, int32_t key, int32_t level);
driver::node_ptr make_pop_image_callback(const interface_t& iface, uint32_t value, stratum::grid_point cell);
driver::node_ptr make_pop_image_callback2(const interface_t& iface, stratum::grid_point cell);

// The picture a pop-up value names: 1015 + bits 20 to 23.
int32_t pop_image_id(uint32_t value);

// The TP percentage trunc((tp / 100) x 100) in double precision (29 gives 28), and whether it counts as
// low against btConfig 27 (a ratio; 0 when missing).
int32_t tp_percentage(int32_t tp);
bool tp_is_low(int32_t tp);

} // namespace quillon::Interface
