// The effect pixel tests' set-up, which other modules' pixel tests share from the effects' test support.
#pragma once

#include "tests/support/effects/EffectGlFixture.h"
