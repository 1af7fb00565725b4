// The flying texts of a battle above a unit: a number in one of five digit rows, the word MISS and the
// level-up word, each with the curves that move and size them.
#pragma once

#include "effects/Effect.h"

#include <cstdint>

namespace efEffect {

// Builds its billboards on layer 8 in its first update and ends there.
class CPopup : public CEffect {
  public:
    // A word: kind 10 MISS, 11 level up (any other kind shows nothing).
    CPopup(const D3DXVECTOR3* position, int32_t kind);
    // A number in the digit row `row` (0 to 4); emphasised numbers are bigger and zoom in.
    CPopup(const D3DXVECTOR3* position, int32_t number, int32_t row, bool emphasised);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    int32_t remaining = 0;
    int32_t kind;
    int32_t digits[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t digitCount = 0;
    int32_t cursor = 0;
    int32_t row = 0;
    bool emphasised = false;

  private:
    void SpawnNumber(float a);
    void SpawnWord(float a, float distance, const WCHAR* texture, int afterGlows);
};

} // namespace efEffect

// Up to 0.3 s a full bounce, its second half at half height; a hop a quarter high until 0.5 s; then 0.5.
float EasePopupBounce(double t);
// x / 0.3, then 1.
float EaseRamp30(double x);
// (x / 0.2)^2, then 1.
float EaseRampSquare20(double x);
