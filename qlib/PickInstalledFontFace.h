// Choice of the first installed face out of a list of candidates.
#pragma once

#include <string>
#include <vector>

// The first candidate (all but the last are tested) whose family is installed; otherwise the last one.
std::u16string PickInstalledFontFace(const std::vector<std::u16string>& candidates);
