// The scenario player's sprites made by the sprite layer: the message frame, its buttons and the enter cursor
// come from sprite files of the sprite folder once this factory is installed at start-up.
#pragma once

namespace scenario {

void InstallScenarioSprites();

} // namespace scenario
