// The stands' per-frame work: Live2D stands looking at the pointer and answering a touch with a voice and a
// motion, their mouths following the playing voice, and the click areas and idle timers of layers.
#include "app/DirectSound.h"
#include "app/ShellServices.h"
#include "platform/win32/wstring.h"
#include "qlib/Xorshift.h"
#include "script/LuaScript.h"
#include "script/live2d/LAppContext.h"
#include "script/live2d/LAppModel.h"
#include "script/live2d/LAppPal.h"
#include "script/live2d/StandCommands.h"
#include "script/live2d/Stands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/VoiceTable.h"
#include "script/scenario/Voices.h"
#include "ui/framemenu/FrameMenu.h"
#include "ui/menu2/Widgets.h"

#include <algorithm>
#include <cmath>

namespace live2d {

namespace {

constexpr double kLookSeconds = 8.0;     // attention after the last input
constexpr double kLookFadeSeconds = 5.0; // the look weight fades over the last seconds of it
constexpr float kLookWeight = 0.4f;

// The frame's input as the stands see it (NoteStandInput takes it once per frame).
struct FrameActivity {
    POINT lastPointer{INT32_MIN, INT32_MIN};
    bool active = false;
};
FrameActivity activity;

bool InputTakenElsewhere() {
    return CMenu::Active() != nullptr || menu2::CWidgets::GetInstance().focused != nullptr ||
           scenario::systemMenuOpen || ShellServices().SystemMenuOpen() || scenario::BacklogOpen();
}

bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The names of a voice list separated by spaces, commas or "/".
std::vector<std::u16string> VoiceNames(const std::u16string& list) {
    std::vector<std::u16string> names;
    std::u16string name;
    for (char16_t c : list) {
        if (c == u' ' || c == u',' || c == u'/') {
            if (!name.empty()) {
                names.push_back(std::move(name));
                name.clear();
            }
        } else {
            name.push_back(c);
        }
    }
    if (!name.empty()) {
        names.push_back(std::move(name));
    }
    return names;
}

// The pointer in the model's view units: one unit is half the interface height, x to the right and y up of
// the model's position (the model clamps them to -1..1).
void ViewPoint(const LAppModel& model, POINT pointer, float* x, float* y) {
    const RECT rect = InterfaceRect();
    const float px = static_cast<float>(std::clamp<LONG>(pointer.x, rect.left, rect.right));
    const float py = static_cast<float>(std::clamp<LONG>(pointer.y, rect.top, rect.bottom));
    const float unit = std::max(1.0f, (rect.bottom - rect.top) / 2.0f);
    *x = (px - model.posX) / unit;
    *y = (model.posY - py) / unit;
}

void LookAtPointer(L2DStandAction& action, LAppModel& model, POINT pointer, double dt) {
    if (model.IsMotionPlaying()) {
        action.timer = 0;
    } else if (activity.active) {
        action.timer = kLookSeconds;
    } else {
        action.timer = std::max(0.0, action.timer - dt);
    }
    model.lookWeight = action.timer < kLookFadeSeconds
                           ? static_cast<float>(kLookWeight * action.timer / kLookFadeSeconds)
                           : kLookWeight;
    float tx = 0, ty = 0;
    ViewPoint(model, pointer, &tx, &ty);
    const float k = static_cast<float>(std::clamp(dt * 0.3 / (1.0 / 60.0), 0.03, 1.0));
    const auto* drag = model.GetDragManager();
    const float x = drag->GetTargetX(), y = drag->GetTargetY();
    model.SetDragging(x + (tx - x) * k, y + (ty - y) * k);
}

// True when the pointer is on the action's hit area and the model answered.
bool AnswerTouch(const L2DStandAction& action, LAppModel& model, POINT pointer) {
    float left = 0, top = 0, right = 0, bottom = 0;
    if (!model.GetHitAreaRect(action.hitArea.c_str(), &left, &top, &right, &bottom) || pointer.x < left ||
        pointer.x >= right || pointer.y < top || pointer.y >= bottom) {
        return false;
    }
    const std::vector<std::u16string> voices = VoiceNames(action.voices);
    std::u16string voice;
    if (!voices.empty()) {
        voice = voices[quillon::Xorshift::global_rand() % voices.size()];
        scenario::PlayVoice(voice.c_str(), true);
    }
    bool started = false;
    if (!action.motion.empty()) {
        model.LoadMotionGroup(action.motion.c_str());
        const int handle = model.PlayMotion(action.motion.c_str(), 0, 2);
        started = handle != 0 && handle != -1;
        model.drawn = 0;
    }
    PrintDebugLineW(u"[APP]touch %s %S: voice %s, motion %S %s", action.layer.c_str(), action.hitArea.c_str(),
                    voice.c_str(), action.motion.c_str(), started ? u"started" : u"not started");
    return true;
}

// Whether the voice's row of the lip-sync table names this object.
bool LipRowMatches(const ScenarioObject& o, const char16_t* voice) {
    const bool stand = o.name.size() >= 2 && (o.name[0] == u's' || o.name[0] == u'S') && o.name[1] == u'_';
    for (const LipSyncRow* row = kLipSyncTable; row->voiceCode; ++row) {
        if (!scenario::StartsWithIgnoringCase(voice, row->voiceCode)) {
            continue;
        }
        if (stand) {
            if (Utf16EqualsIgnoreCaseAscii(std::u16string_view(o.name).substr(2), row->layer)) {
                return true;
            }
        } else if (o.kind == ScenarioObject::kLive2DStand || o.kind == ScenarioObject::kLive2DLayer) {
            return true;
        }
    }
    return false;
}

} // namespace

void NoteStandInput() {
    const ScenarioInput& in = scenario::Input();
    bool any = in.wheel != 0 || std::abs(in.stickX) >= in.StickThreshold() ||
               std::abs(in.stickY) >= in.StickThreshold() ||
               (activity.lastPointer.x != INT32_MIN &&
                (in.pointer.x != activity.lastPointer.x || in.pointer.y != activity.lastPointer.y));
    for (int i = 0; i < 256 && !any; ++i) {
        any = in.KeyDown(i);
    }
    for (int i = 0; i < 5 && !any; ++i) {
        any = in.MouseDown(i);
    }
    for (int i = 0; i < 128 && !any; ++i) {
        any = in.PadDown(i);
    }
    activity.active = any;
    activity.lastPointer = in.pointer;
}

bool UpdateL2DStands(double dt) {
    if (l2dStandActions.empty() || InputTakenElsewhere()) {
        return false;
    }
    const ScenarioInput& in = scenario::Input();
    const POINT pointer = in.pointer;
    const bool press = in.MousePressed(0);
    const RECT rect = InterfaceRect();
    bool answered = false;
    for (size_t i = 0; i < l2dStandActions.size();) {
        L2DStandAction& action = l2dStandActions[i];
        auto* model = dynamic_cast<LAppModel*>(FindModelByName(action.layer));
        if (!model) {
            l2dStandActions.erase(l2dStandActions.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (action.kind == 1 && dt > 0) {
            LookAtPointer(action, *model, pointer, dt);
        } else if (action.kind == 2 && action.enabled && press && !model->IsMotionPlaying() &&
                   Inside(rect, pointer)) {
            answered = AnswerTouch(action, *model, pointer) || answered;
        }
        ++i;
    }
    return answered;
}

void UpdateLipSync() {
    for (auto& o : SceneObjects()) {
        auto* model = dynamic_cast<LAppModel*>(o->model);
        if (!model || !model->lipSyncSwitch) {
            continue;
        }
        float value = 0.0f;
        for (auto it = scenario::voiceList.rbegin(); it != scenario::voiceList.rend(); ++it) {
            DSSound* sound = *it;
            if (!sound || !sound->name || !sound->buffer || !(sound->GetStatus() & DSBSTATUS_PLAYING) ||
                !LipRowMatches(*o, sound->name)) {
                continue;
            }
            DWORD level = 0;
            if (FAILED(sound->buffer->GetOutputLevel(&level))) {
                level = 0;
            }
            value = std::clamp(2.0f * static_cast<float>(level) / 32767.0f, 0.0f, 1.0f);
            break;
        }
        model->SetLipSyncValue(value);
    }
}

bool UpdateLayerTouches(double dt) {
    if (layerTouches.empty() || InputTakenElsewhere()) {
        return false;
    }
    const ScenarioInput& in = scenario::Input();
    const POINT pointer = in.pointer;
    const bool click = in.MousePressed(0);
    const bool clickInside = click && Inside(InterfaceRect(), pointer);
    const bool quiet = !activity.active && !click;
    // The functions run after the walk: a script may change the records or the layers.
    std::vector<std::string> calls;
    bool areaHit = false;
    for (auto it = layerTouches.begin(); it != layerTouches.end();) {
        CLayer* layer = FindLayerByName(it->layer);
        if (!layer) {
            it = layerTouches.erase(it);
            continue;
        }
        const bool opaque = (layer->color >> 24) == 0xFF;
        if (opaque && clickInside) {
            for (const TouchArea& area : it->areas) {
                const float cx = layer->x + area.x, cy = layer->y + area.y;
                const float hw = area.w * layer->scaleX / 2.0f, hh = area.h * layer->scaleY / 2.0f;
                if (std::fabs(pointer.x - cx) <= hw && std::fabs(pointer.y - cy) <= hh) {
                    calls.push_back(area.function);
                    areaHit = true;
                }
            }
        }
        for (IdleTimer& idle : it->idlers) {
            if (!opaque || !quiet) {
                idle.remaining = idle.period;
                continue;
            }
            idle.remaining = std::max(0.0, idle.remaining - dt);
            if (idle.remaining == 0) {
                idle.remaining = idle.period;
                calls.push_back(idle.function);
            }
        }
        ++it;
    }
    for (const std::string& function : calls) {
        Script::CallFunction(function.c_str());
    }
    return areaHit;
}

void InstallStandHooks() {
    ScenarioHooks& hooks = GetScenarioHooks();
    hooks.updateStands = [](double dt) {
        NoteStandInput();
        return UpdateL2DStands(dt);
    };
    hooks.updateLayerTouches = [](double dt) { return UpdateLayerTouches(dt); };
    GetSceneModelServices().updateLipSync = [] { UpdateLipSync(); };
}

} // namespace live2d
