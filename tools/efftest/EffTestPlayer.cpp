#include "tools/efftest/EffTestPlayer.h"

#include "app/DIApplication.h"
#include "effects/EffectRequest.h"
#include "qlib/log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lumenta {

namespace {

constexpr size_t kMaxDigits = 4;
constexpr float kTargetAhead = 20.0f;
constexpr int kOverlayHeight = 20;

PickerSettings g_picker_settings;
EffTestPlayer* g_current = nullptr;

bool ModifierHeld(const BenchInput& in) {
    return in.KeyHeld(VK_SHIFT) || in.KeyHeld(VK_LSHIFT) || in.KeyHeld(VK_RSHIFT) || in.KeyHeld(VK_CONTROL) ||
           in.KeyHeld(VK_LCONTROL) || in.KeyHeld(VK_RCONTROL);
}

// The id after stepping from `id` by one, wrapping inside 1 to the last id.
int32_t StepId(int32_t id, int32_t by) {
    int32_t next = id + by;
    if (next < 1)
        next = kEffectIdCount;
    if (next > kEffectIdCount)
        next = 1;
    return next;
}

std::string Number(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    char text[48];
    // A word whose float reading is tiny or not finite was meant as an integer.
    if (!std::isfinite(f) || (bits != 0 && std::fabs(f) < 1e-30f))
        std::snprintf(text, sizeof text, "%d", int32_t(bits));
    else
        std::snprintf(text, sizeof text, "%g", double(f));
    return text;
}

} // namespace

void SetPickerSettings(const PickerSettings& settings) {
    g_picker_settings = settings;
}

const PickerSettings& GetPickerSettings() {
    return g_picker_settings;
}

std::shared_ptr<CEffTest> MakeEffTestPlayer() {
    return std::make_shared<EffTestPlayer>();
}

EffTestPlayer* CurrentEffTestPlayer() {
    return g_current;
}

EffTestPlayer::EffTestPlayer() {
    g_current = this;
}

EffTestPlayer::~EffTestPlayer() {
    held.destroy();
    font.Release();
    if (g_current == this)
        g_current = nullptr;
}

void EffTestPlayer::Play(int32_t id) {
    held.destroy();
    SEffectRequest request;
    request.id = id;
    float yaw = 0.0f;
    if (std::shared_ptr<CObject> character = player.lock()) {
        request.position = character->GetPosition();
        yaw = character->GetYaw();
    }
    request.direction = D3DXVECTOR3(yaw, 0, 0);
    request.target = request.position + D3DXVECTOR3(std::sin(yaw), 0, std::cos(yaw)) * kTargetAhead;
    request.scale = D3DXVECTOR3(g_picker_settings.scale, g_picker_settings.scale, g_picker_settings.scale);
    request.variant = g_picker_settings.variant;
    request.value = g_picker_settings.value;
    request.value2 = g_picker_settings.value2;
    CEffect* made = CreateEffect(request);
    if (made) {
        // A handed-back effect runs on the bench like any other until the next request.
        if (!(made->flags & EFFECT_REGISTERED))
            made->Register(1);
        held = made;
    }
    lastId = id;
    sincePlay = 0;
    frames = 0;
    char line[160];
    std::snprintf(line, sizeof line, "effect %d  scale %g  value %s  value2 %s  variant %d%s", id,
                  double(g_picker_settings.scale), Number(g_picker_settings.value).c_str(),
                  Number(g_picker_settings.value2).c_str(), g_picker_settings.variant,
                  made ? "  (held)" : "");
    quillon::log_print("efftest: %s", line);
    overlay.assign(line, line + std::strlen(line));
}

void EffTestPlayer::Update(double dt) {
    if (g_picker_settings.fixedStep > 0)
        dt = g_picker_settings.fixedStep;
    if (IsTopProcess(name.c_str()) && inputEnabled) {
        if (!started) {
            started = true;
            if (g_picker_settings.distance > 0)
                FieldEnvironment().cameraValues.distance = g_picker_settings.distance;
            if (g_picker_settings.startId > 0)
                Play(g_picker_settings.startId);
        }
        const BenchInput in = ReadBenchInput();
        if (!ModifierHeld(in)) {
            for (int d = 0; d <= 9; ++d)
                if (in.KeyPressed('0' + d) && digits.size() < kMaxDigits)
                    digits += char('0' + d);
            if (in.KeyPressed(VK_BACK) && !digits.empty())
                digits.pop_back();
            if ((in.KeyPressed(VK_RETURN) || in.KeyPressed(VK_NUMPAD_ENTER)) && !digits.empty()) {
                Play(std::stoi(digits));
                digits.clear();
            }
            if (in.KeyPressed(VK_F5) && lastId > 0)
                Play(lastId);
            if (in.KeyPressed(VK_F6))
                Play(StepId(lastId, -1));
            if (in.KeyPressed(VK_F7))
                Play(StepId(lastId, 1));
        }
    }
    CEffTest::Update(dt);
    sincePlay += std::min(dt, 1.0 / 12.0);
    ++frames;
    if (CEffect* effect = held.get())
        if (std::shared_ptr<CObject> character = player.lock()) {
            const D3DXVECTOR3 at = character->GetPosition();
            effect->SetPosition(&at);
        }
}

void EffTestPlayer::Draw() {
    CEffTest::Draw();
    std::u16string line = overlay;
    if (!digits.empty())
        line += u"  > " + std::u16string(digits.begin(), digits.end());
    if (line.empty())
        line = u"type an effect id and Return (F5 again, F6/F7 step)";
    if (!font.Get(kOverlayHeight))
        return;
    SetOverlayBlendStates();
    font.Draw(9, 9, line, 0xC0000000);
    font.Draw(8, 8, line, 0xFFFFFFFF);
}

} // namespace lumenta
