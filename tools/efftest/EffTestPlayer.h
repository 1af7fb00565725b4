// The bench of the efftest program: the effect test bench with an id picker. Digits typed and Return play
// that effect id at the character, F5 plays it again, F6 and F7 step to the previous and next id; an effect
// the factory hands back runs on the bench, follows the character and goes at the next request. A line over
// the picture names the last request.
#pragma once

#include "effects/Effect.h"
#include "script/OverlayFont.h"
#include "tools/efftest/EffTest.h"

#include <memory>
#include <string>

namespace lumenta {

// The fields of every request the picker makes (the command line's --value, --value2, --variant, --scale),
// the id to play as soon as the bench is up (0 none), a fixed frame step (0: the frame's own) and the
// camera's distance when the bench comes up (0 keeps the field's; the field's own suits a whole battle
// field).
struct PickerSettings {
    int32_t startId = 0;
    float distance = 40.0f;
    uint32_t value = 0, value2 = 0; // a float's or an int32's bits, as the id reads them
    int32_t variant = 0;
    float scale = 1.0f;
    double fixedStep = 0.0;
};
void SetPickerSettings(const PickerSettings& settings);
const PickerSettings& GetPickerSettings();

// The picker bench; the efftest program installs it as the bench factory's product.
std::shared_ptr<CEffTest> MakeEffTestPlayer();

class EffTestPlayer : public CEffTest {
  public:
    EffTestPlayer();
    ~EffTestPlayer() override;

    void Update(double dt) override;
    void Draw() override;
    // One request of the id at the character (the effect held from the last request goes first).
    void Play(int32_t id);

    std::string digits;   // typed so far
    int32_t lastId = 0;   // of the last request
    double sincePlay = 0; // bench time since the last request
    int64_t frames = 0;   // frames since the last request
    EffectRef<CEffect> held;
    std::u16string overlay;
    OverlayFont font;
    bool started = false;
};

// The current picker bench, or null (the efftest program's screenshot step reads it).
EffTestPlayer* CurrentEffTestPlayer();

} // namespace lumenta
