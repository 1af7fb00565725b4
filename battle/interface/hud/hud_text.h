// Text helpers of the HUD: trimming a reported line, and the short form of a guide cell (its first
// alternative only).
#pragma once

#include <string>
#include <string_view>

namespace quillon::Interface {

// The text without white space at either end (white space only gives the empty text).
std::u16string trim_white(std::u16string_view text);

// Drops, on each line, the first "/" that has something after it on its line, together with the white space
// just before it and the rest of the line: "Ctrl / Pad 1" becomes "Ctrl". A "/" ending a line stays.
std::u16string first_alternative(std::u16string_view text);

} // namespace quillon::Interface
