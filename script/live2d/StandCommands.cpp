#include "script/live2d/StandCommands.h"

#include "app/Settings.h"
#include "platform/win32/codepage.h"
#include "script/ScenarioFlags.h"
#include "script/ScriptDiagnostics.h"
#include "script/live2d/LAppModel.h"
#include "script/live2d/Stands.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PictureCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/TextPacing.h"

#include <cmath>

namespace live2d {

std::vector<L2DStandAction> l2dStandActions;
std::vector<StandRecord> standRecords;

namespace {

constexpr size_t kMaxNarrow = 31;
constexpr size_t kMaxWide = 63;

const std::u16string& StandCommandsOrCurrent(const std::u16string& name) {
    return name.empty() ? scenario::currentObjectName : name;
}

// Bytes of the character starting at `c` in the ANSI code page (UTF-8 sequences or double-byte leads).
size_t CharacterBytes(UINT codePage, unsigned char c) {
    if (codePage == CP_UTF8) {
        return c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }
    return IsDBCSLeadByteEx(codePage, c) ? 2 : 1;
}

// The longest prefix of at most `limit` bytes that ends on a character boundary of the ANSI code page.
std::string CutBytes(const char* text, size_t limit) {
    if (!text) {
        return {};
    }
    const UINT codePage = GetACP();
    size_t end = 0;
    while (text[end] != 0) {
        size_t next = end + CharacterBytes(codePage, static_cast<unsigned char>(text[end]));
        for (size_t i = end + 1; i < next; ++i) {
            if (text[i] == 0) {
                next = i; // a cut-off sequence at the end ends the text
                break;
            }
        }
        if (next > limit) {
            break;
        }
        end = next;
    }
    return std::string(text, end);
}

std::u16string CutWide(const std::u16string& text, size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    size_t n = limit;
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) {
        --n; // never split a surrogate pair
    }
    return text.substr(0, n);
}

LAppModel* StandCommandsFindCharacter(const std::u16string& name) {
    return dynamic_cast<LAppModel*>(FindModelByName(StandCommandsOrCurrent(name)));
}

} // namespace

StandRecord* FindStandRecord(const std::u16string& name) {
    for (StandRecord& record : standRecords) {
        if (record.name == name) {
            return &record;
        }
    }
    return nullptr;
}

void ClearStandRecords() {
    l2dStandActions.clear();
    standRecords.clear();
    ClearLayerTouches();
}

void L2DTouchCommand(const char* hitArea, const char* motion, const std::u16string& voices,
                     const std::u16string& name) {
    L2DStandAction action;
    action.layer = StandCommandsOrCurrent(name);
    action.kind = 2;
    action.hitArea = CutBytes(hitArea, kMaxNarrow);
    action.motion = CutBytes(motion, kMaxNarrow);
    action.voices = CutWide(voices, kMaxWide);
    l2dStandActions.push_back(std::move(action));
}

void StandFreeCommand(const std::u16string& name, const char* text, double value) {
    const std::u16string& object = StandCommandsOrCurrent(name);
    StandRecord* record = FindStandRecord(object);
    if (!record) {
        standRecords.push_back(StandRecord{object, {}});
        record = &standRecords.back();
    }
    record->free.push_back(StandFreeEntry{text ? text : "", value, value});
}

int WaitCommand(const std::u16string& name, bool clearText, double seconds) {
    if (clearText) {
        scenario::recentText.clear();
        scenario::textClearedMark = 1;
    }
    scenario::HideMessageWindows(true);
    scenario::SetEnterCursorVisible(false);
    if (std::isnan(seconds) || seconds < 0) {
        seconds = 0;
    }
    const double time = g_settings.advEffectEnable == 1 && !scenario::scenarioLoading ? seconds : 0.0;
    if (!name.empty()) {
        if (CLayer* layer = FindLayerByName(name)) {
            return layer->tracks.empty() ? 1 : 2;
        }
        if (CSprite* sprite = FindSpriteByName(name)) {
            return sprite->tracks.empty() ? 1 : 2;
        }
        if (CL2DModel* model = FindModelByName(name)) {
            return model->tracks.empty() ? 1 : 2;
        }
        return 0;
    }
    // Ten days of milliseconds at most: a larger wait is a script fault, not a reason to wrap.
    const double ms = std::min(time * 1000.0, 864000000.0);
    scenario::autoWaitMs = scenario::skipActive ? 1u : static_cast<uint32_t>(ms);
    if (scenario::scenarioLoading && !scenario::cancelLoadSkip) {
        scenario::replayTime += scenario::autoWaitMs / 1000.0;
    }
    return 0;
}

void L2DSpeedCommand(const std::u16string& name, double speed) {
    if (std::isnan(speed)) {
        return;
    }
    if (name == u"*") {
        if (live2dClock) {
            live2dClock->speed = speed;
        }
        return;
    }
    if (LAppModel* model = StandCommandsFindCharacter(name)) {
        model->speed = speed;
    }
}

void L2DLipSyncCommand(const std::u16string& name, bool on) {
    if (LAppModel* model = StandCommandsFindCharacter(name)) {
        model->lipSyncSwitch = on;
    }
}

const char* L2DMotionMemoCommand(const char* group, const std::u16string& name) {
    LAppModel* model = StandCommandsFindCharacter(name);
    if (!model) {
        return "";
    }
    return ToUtf8(model->GetMotionMemo(group));
}

} // namespace live2d
