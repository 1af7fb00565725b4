// The stage the effect targets share: the application on the recording fake device with a camera, and the
// real effect catalog installed behind the factory.
#pragma once

namespace fuzzharness {

// Once per process: the application at 1280 x 720 on the fake device with a camera at the origin looking
// down +z, and the catalog. False when the device could not be made.
bool EffectStage();

} // namespace fuzzharness
