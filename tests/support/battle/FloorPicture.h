// Floors drawn as text pictures for battle tests.
#pragma once

#include "battle/stratum/floor_recipes.h"

#include <string>
#include <vector>

namespace battletest {

// A recipe drawing a map from text rows: '#' wall, '.' passage, '1'..'9' a cell of that room, '+' a door: a
// passage cell beside exactly one room cell, which becomes that room's exit on the side it lies (at most one
// door per side of a room). Each room gets a block of its own.
quillon::stratum::floor_recipe_t picture_recipe(const std::vector<std::string>& rows);

} // namespace battletest
