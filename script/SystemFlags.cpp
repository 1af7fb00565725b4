#include "script/SystemFlags.h"

#include "app/Process.h"
#include "app/Settings.h"
#include "qlib/SystemTimer.h"
#include "qlib/log.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"

#include <cstring>
#include <string>

namespace scenario {
int32_t loadEnable = 1;
int32_t saveEnable = 0;
int32_t restartEnable = 1;
int32_t autoMode = 0;
int32_t skipForbidden = 0;
int32_t logForbidden = 0;
int32_t recordDisabled = 0;
int32_t systemMenuForbidden = 1;
int32_t playerControlOff = 0;
int32_t savePointDisabled = 0;
int32_t selectStopsSkip = 0;
int32_t screenshotUpload = 0;
int32_t skipActive = 0;
int32_t skipRender = 0;
int32_t skipRenderCopy = 0;
int32_t currentMessageWindow = 0;
int32_t faceRight = 0;
int32_t dualWindows = 0;
int32_t cancelLoadSkip = 0;
int32_t realtimeScene = 0;
double realtimeSceneStart = 0;
double realtimeSceneLast = 0;
int32_t autoVoiceWait = 0;
int32_t skipMode = 0;
int32_t ctrlSkipDisabled = 0;
int32_t thumbnailMosaic = 0;
int32_t scenarioLoading = 0;
uint8_t snapshotRequest = 0;
uint8_t snapshotArmed = 1;
int32_t snapshotLocked = 0;
} // namespace scenario

namespace {

using namespace scenario;

SystemFlagHooks g_system_flags_hooks;
std::function<SaveHeaderInfo()> g_saveHeader;

constexpr int32_t kLastFlag = 26;

// The variable of a flag id, or null for ids that have none here (22 and 26 are read specially).
int32_t* FlagVariable(int32_t id) {
    switch (id) {
    case 0:
        return &loadEnable;
    case 1:
        return &saveEnable;
    case 2:
        return &restartEnable;
    case 3:
        return &autoMode;
    case 4:
        return &skipForbidden;
    case 5:
        return &logForbidden;
    case 6:
        return &recordDisabled;
    case 7:
        return &systemMenuForbidden;
    case 8:
        return &playerControlOff;
    case 9:
        return reinterpret_cast<int32_t*>(&g_settings.advEffectEnable);
    case 10:
        return reinterpret_cast<int32_t*>(&g_settings.movieSkip);
    case 11:
        return &savePointDisabled;
    case 12:
        return &selectStopsSkip;
    case 13:
        return &screenshotUpload;
    case 14:
        return &skipActive;
    case 15:
        return reinterpret_cast<int32_t*>(&g_settings.msgSkipLowCancel);
    case 16:
        return &skipRender;
    case 17:
        return &currentMessageWindow;
    case 18:
        return &faceRight;
    case 19:
        return &dualWindows;
    case 20:
        return &cancelLoadSkip;
    case 21:
        return &realtimeScene;
    case 23:
        return &skipMode;
    case 24:
        return &ctrlSkipDisabled;
    case 25:
        return &thumbnailMosaic;
    default:
        return nullptr;
    }
}

const char* const kFlagNames[kLastFlag + 1] = {
    " LoadEnable",
    " SaveEnable",
    " RestartEnable",
    " MsgAutoMode",
    " DisableSkip",
    " DisableLog",
    " DisableRecord",
    " DisableSystemMenu",
    " DisableInput",
    nullptr,
    nullptr,
    " DisableSavePoint",
    " DisableSelSkip",
    " SSUploadEnable",
    " MsgSkipFlag",
    nullptr,
    " SkipRender",
    " MsgUpper",
    " FaceRight",
    " MultiMsg",
    " CancelLoadSkip",
    " EnableRealtimeScene",
    " StrictWaitSkipped",
    " MsgSkipMode",
    " DisableCtrlSkip",
    " ThumbnailMosaic",
    " DebugMsgFlag",
};

void Separator() {
    if (quillon::log_active())
        quillon::log_print("--------------------------------------------");
}

} // namespace

void SetSystemFlagHooks(SystemFlagHooks hooks) {
    g_system_flags_hooks = std::move(hooks);
}

SystemFlagHooks& GetSystemFlagHooks() {
    return g_system_flags_hooks;
}

void SetSaveHeaderSource(std::function<SaveHeaderInfo()> source) {
    g_saveHeader = std::move(source);
}

const char* SystemFlagName(int32_t id) {
    return id >= 0 && id <= kLastFlag ? kFlagNames[id] : nullptr;
}

bool SetSystemFlag(int32_t id, int32_t value) {
    value &= 0xFF;
    switch (id) {
    case 7:
    case 15:
    case 22:
        return false;
    case 14:
    case 23: {
        int32_t current = id == 14 ? skipActive : skipMode;
        if ((value == 1) != (current == 1) && g_system_flags_hooks.toggleSkipMode)
            g_system_flags_hooks.toggleSkipMode();
        return false;
    }
    case 26: {
        bool was = quillon::log_enabled.load() == 1;
        quillon::log_enabled.store(value);
        return was;
    }
    default:
        break;
    }
    int32_t* variable = FlagVariable(id);
    if (!variable)
        return false;
    bool was = *variable == 1;
    switch (id) {
    case 4:
        skipMode = 0;
        break;
    case 5:
        if (*variable != 0 && g_system_flags_hooks.backlogOpen && g_system_flags_hooks.backlogOpen() &&
            g_system_flags_hooks.closeBacklog)
            g_system_flags_hooks.closeBacklog();
        break;
    case 8:
        autoMode = 0;
        skipMode = 0;
        break;
    case 16:
        skipRenderCopy = value;
        break;
    case 19:
        if (*variable != value) {
            *variable = value;
            if (g_system_flags_hooks.resetMessageWindows)
                g_system_flags_hooks.resetMessageWindows();
        }
        break;
    case 21:
        if (value != 0) {
            realtimeSceneStart = SystemTimer::now();
            realtimeSceneLast = realtimeSceneStart;
        }
        break;
    default:
        break;
    }
    *variable = value;
    return was;
}

bool GetSystemFlag(int32_t id) {
    if (id == 22)
        return autoVoiceWait == -1;
    if (id == 26)
        return quillon::log_enabled.load() == 1;
    int32_t* variable = FlagVariable(id);
    return variable && *variable == 1;
}

void DispDebugMsg(const char* text) {
    constexpr size_t kLimit = 32765;
    std::string line(text ? text : "");
    if (line.size() > kLimit)
        line.resize(kLimit);
    line += "\r\n";
    if (quillon::log_active())
        WriteLogLineMB(CP_THREAD_ACP, line.c_str(), false);
}

void RequestSavePointSnapshot() {
    if ((snapshotArmed || savePointDisabled == 0) && snapshotLocked == 0)
        snapshotRequest = 1;
    snapshotArmed = savePointDisabled == 0 ? 1 : 0;
}

void DumpScenarioState() {
    SaveHeaderInfo header = g_saveHeader ? g_saveHeader() : SaveHeaderInfo{};
    quillon::log_print_w(u"AutoSave   : %s", header.autoSaveName.c_str());
    Separator();
    quillon::log_print("size       : %u", header.size);
    quillon::log_print("version    : %u", header.version);
    quillon::log_print("ProductVer : %u.%u.%u", 0u, 0u, (unsigned)header.productVersion);
    quillon::log_print_w(u"ProductName: %s", header.productName.c_str());
    quillon::log_print_w(u"filename   : %s", header.fileName.c_str());
    quillon::log_print_w(u"label      : %s", header.label.c_str());

    std::string flags = "Flags      :";
    for (int32_t id = 0; id <= kLastFlag; ++id)
        if (kFlagNames[id] && GetSystemFlag(id))
            flags += kFlagNames[id];
    if (scenarioLoading)
        flags += " Loading";
    quillon::log_print("%s", flags.c_str());
    quillon::log_print("");

    const auto& processes = GetProcessStack();
    Script* core = Script::Get();
    size_t entries = core ? core->stack.size() : 0;
    quillon::log_print("ProcessStack: %d", (int)processes.size());
    quillon::log_print("ScriptStack: %d", (int)entries);
    Separator();
    std::string indent;
    size_t nextEntry = 0;
    for (CProcess* p : processes) {
        if (!p)
            continue;
        if (std::strcmp(p->GetName(), "Script") == 0 && nextEntry < entries) {
            const ScriptStackEntry& e = core->stack[nextEntry++];
            quillon::log_print_w(u"%S|- %S \"%s\" [%S]", indent.c_str(), p->GetName(), e.name.c_str(),
                                 e.label.c_str());
        } else {
            quillon::log_print("%s|- %s", indent.c_str(), p->GetName());
        }
        indent += "  ";
    }
    if (quillon::log_active()) {
        quillon::log_print("");
        quillon::log_print("ScreenInfo");
        Separator();
        if (g_system_flags_hooks.dumpScreenInfo)
            g_system_flags_hooks.dumpScreenInfo();
    }
    if (g_system_flags_hooks.choiceTexts) {
        std::vector<std::u16string> choices = g_system_flags_hooks.choiceTexts();
        if (!choices.empty()) {
            quillon::log_print("<select>");
            for (const auto& c : choices)
                if (!c.empty())
                    quillon::log_print_w(u"%s", c.c_str());
        }
    }
    if (quillon::log_active())
        quillon::log_print("");
}
