// The texts of the operation guide's cells: per command row (battle texts 315 to 329) its label, its mouse
// text and its keyboard and game-pad controls from the key configuration.
#pragma once

#include <cstdint>
#include <string>

namespace quillon::Interface {

// Guide columns; the keyboard and game-pad columns are also the devices the scripts name.
enum guide_column_t : int { guide_label = 0, guide_mouse = 1, guide_keyboard = 2, guide_pad = 3 };

// The text of one cell ("-" when it has none). Variant 1 adds the label of the movement row to the
// controls of rows 321 to 323, variant 2 the movement controls; the short form keeps each control's first
// alternative. While a DirectInput pad is current, pad texts name its buttons.
std::u16string operation_guide_text(int32_t id, int column, int variant, bool short_form);

// The bare control text of a cell (empty when it has none); `bracket` encloses joined alternatives.
std::u16string key_text(int32_t id, int column, bool bracket);

// Whether the alternative control scheme is on for a device (1 keyboard, 2 game pad): the key configuration
// binds action 4 on that device.
bool guide_alternative_controls(int device);

} // namespace quillon::Interface
