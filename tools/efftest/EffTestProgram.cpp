#include "tools/efftest/EffTestProgram.h"

#include "app/D3DApplication.h"
#include "app/MainLoop.h"
#include "app/WndProc.h"
#include "data/SaveSlots.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/win32/paths.h"
#include "qlib/log.h"
#include "script/LuaScript.h"
#include "script/ScriptServices.h"
#include "script/api/ScriptApi.h"
#include "script/live2d/LAppContext.h"
#include "tools/efftest/ApiEffTest.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumenta {

namespace {

// Frames without a bench before the screenshot step gives up (a minute at 60 frames a second).
constexpr int64_t kFramesWithoutBench = 3600;

EffTestOptions g_options;
bool g_shotTaken = false;
bool g_shotFailed = false;
int64_t g_framesWithoutBench = 0;
// The last drawn frame in which effects still lived, kept while the picture is not yet due; with the default
// delay it becomes the picture when every effect has ended before then (a hit that lasts a few tenths of a
// second would otherwise leave an empty field).
IDirect3DSurface9* g_lastLiveFrame = nullptr;
double g_lastLiveTime = 0;

constexpr double kDefaultAfter = 1.0;

void DropLastLiveFrame() {
    if (g_lastLiveFrame)
        g_lastLiveFrame->Release();
    g_lastLiveFrame = nullptr;
}

// Copies the frame just drawn into the kept surface (made on first use, or again when the size changed).
void KeepLiveFrame(double at) {
    D3DApplication* app = D3DApplication::Get();
    if (!app || !app->device)
        return;
    IDirect3DSurface9* target = nullptr;
    if (FAILED(app->device->GetRenderTarget(0, &target)) || !target)
        return;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    if (g_lastLiveFrame) {
        D3DSURFACE_DESC kept{};
        g_lastLiveFrame->GetDesc(&kept);
        if (kept.Width != desc.Width || kept.Height != desc.Height || kept.Format != desc.Format)
            DropLastLiveFrame();
    }
    if (!g_lastLiveFrame &&
        FAILED(app->device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                        D3DPOOL_SYSTEMMEM, &g_lastLiveFrame, nullptr)))
        g_lastLiveFrame = nullptr;
    if (g_lastLiveFrame && SUCCEEDED(app->device->GetRenderTargetData(target, g_lastLiveFrame)))
        g_lastLiveTime = at;
    else
        DropLastLiveFrame();
    target->Release();
}

bool ParseInt(const std::string& text, int64_t* out) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0)
        return false;
    *out = v;
    return true;
}

bool ParseDouble(const std::string& text, double* out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != 0 || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool SaveSurface(const std::string& file, IDirect3DSurface9* surface) {
    const std::u16string path = GamePathFromHostPath(file);
    return SUCCEEDED(D3DXSaveSurfaceToFileW(path.c_str(), D3DXIFF_PNG, surface, nullptr, nullptr));
}

bool SaveShot(const std::string& file) {
    D3DApplication* app = D3DApplication::Get();
    if (!app || !app->device)
        return false;
    IDirect3DSurface9* target = nullptr;
    if (FAILED(app->device->GetRenderTarget(0, &target)) || !target)
        return false;
    const bool saved = SaveSurface(file, target);
    target->Release();
    return saved;
}

void CloseProgram() {
    if (HWND main = GetMainWindow())
        PostMessageA(main, WM_APP_CLOSE_NOW, 0, 0);
}

// After each drawn frame: the picture once the bench has run long enough.
void ShotStep(void*) {
    if (g_shotTaken)
        return;
    EffTestPlayer* bench = CurrentEffTestPlayer();
    if (!bench || !bench->started) {
        if (++g_framesWithoutBench > kFramesWithoutBench) {
            quillon::log_print("efftest: no effect test bench came up; no picture taken");
            g_shotTaken = g_shotFailed = true;
            CloseProgram();
        }
        return;
    }
    const bool byDefault = g_options.frames < 0 && g_options.after < 0;
    const double after = g_options.after < 0 ? kDefaultAfter : g_options.after;
    const bool due = g_options.frames >= 0 ? bench->frames >= g_options.frames : bench->sincePlay >= after;
    const bool live = CEffectTable::Get().LiveCount() > 0;
    // The request's effects have all ended before the picture was due: their last frame is the picture.
    const bool ended = byDefault && !live && g_lastLiveFrame != nullptr;
    if (!due && !ended) {
        if (byDefault && live && bench->frames > 0)
            KeepLiveFrame(bench->sincePlay);
        return;
    }
    g_shotTaken = true;
    bool saved;
    if (ended) {
        quillon::log_print(
            "efftest: the effects ended before %.2f s; the picture is their last frame (%.3f s)", after,
            g_lastLiveTime);
        saved = SaveSurface(g_options.shot, g_lastLiveFrame);
    } else {
        saved = SaveShot(g_options.shot);
    }
    DropLastLiveFrame();
    if (saved) {
        quillon::log_print("efftest: picture written to %s", g_options.shot.c_str());
    } else {
        quillon::log_print("efftest: the picture could not be written to %s", g_options.shot.c_str());
        g_shotFailed = true;
    }
    CloseProgram();
}

} // namespace

bool ParseRequestWord(const std::string& text, uint32_t* bits) {
    std::string number = text;
    int kind = 0; // 0 by its look, 1 float, 2 integer
    if (number.rfind("f:", 0) == 0)
        kind = 1, number = number.substr(2);
    else if (number.rfind("i:", 0) == 0)
        kind = 2, number = number.substr(2);
    if (kind == 0)
        kind = number.find_first_of(".eE") != std::string::npos ? 1 : 2;
    if (kind == 2) {
        int64_t v = 0;
        if (!ParseInt(number, &v) || v < INT32_MIN || v > INT32_MAX)
            return false;
        *bits = uint32_t(int32_t(v));
        return true;
    }
    double v = 0;
    if (!ParseDouble(number, &v))
        return false;
    const float f = float(v);
    std::memcpy(bits, &f, 4);
    return true;
}

const char* EffTestUsage() {
    return "usage: efftest [options]\n"
           "  --id N          play effect N at the character once the bench is up (1 to 731)\n"
           "  --value X       the request's value (f:1.5 a float, i:3 an integer; a whole number is an\n"
           "  --value2 X      integer and any other a float), its second value,\n"
           "  --variant N     its variant and\n"
           "  --scale F       its size (1 by default)\n"
           "  --distance D    the camera's distance when the bench comes up (40; 0 keeps the field's)\n"
           "  --step SEC      a fixed bench step per frame instead of the frame's own time\n"
           "  --shot FILE     write the picture (PNG) and quit:\n"
           "  --after SEC     that many bench seconds after the request (by default 1, or the last frame\n"
           "                  of the request's effects when they all end before then), or\n"
           "  --frames N      that many frames after it\n"
           "  --headless      no window system (offscreen video, dummy audio)\n"
           "In the window: digits and Return play an id, F5 plays it again, F6/F7 step ids, Escape or a "
           "right\n"
           "click ends the test; arrows, keypad, clicks or a pad walk; a right drag orbits the camera, the\n"
           "wheel zooms, Shift with the arrows turns the camera and Shift with a digit plays a motion.\n";
}

bool ParseEffTestArguments(const std::vector<std::string>& arguments, EffTestOptions* options,
                           std::string* error) {
    EffTestOptions o;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const auto next = [&](std::string* value) {
            if (i + 1 >= arguments.size()) {
                *error = a + " needs a value";
                return false;
            }
            *value = arguments[++i];
            return true;
        };
        std::string v;
        int64_t n = 0;
        double d = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--id") {
            if (!next(&v))
                return false;
            if (!ParseInt(v, &n) || n < 1 || n > kEffectIdCount) {
                *error = "--id wants an effect id from 1 to 731, not " + v;
                return false;
            }
            o.picker.startId = int32_t(n);
        } else if (a == "--value" || a == "--value2") {
            if (!next(&v))
                return false;
            if (!ParseRequestWord(v, a == "--value" ? &o.picker.value : &o.picker.value2)) {
                *error = a + " wants a number, not " + v;
                return false;
            }
        } else if (a == "--variant") {
            if (!next(&v))
                return false;
            if (!ParseInt(v, &n) || n < INT32_MIN || n > INT32_MAX) {
                *error = "--variant wants a whole number, not " + v;
                return false;
            }
            o.picker.variant = int32_t(n);
        } else if (a == "--scale") {
            if (!next(&v))
                return false;
            if (!ParseDouble(v, &d)) {
                *error = "--scale wants a number, not " + v;
                return false;
            }
            o.picker.scale = float(d);
        } else if (a == "--distance") {
            if (!next(&v))
                return false;
            if (!ParseDouble(v, &d) || d < 0) {
                *error = "--distance wants a distance, not " + v;
                return false;
            }
            o.picker.distance = float(d);
        } else if (a == "--step") {
            if (!next(&v))
                return false;
            if (!ParseDouble(v, &d) || d <= 0 || d > 1) {
                *error = "--step wants seconds above 0 and at most 1, not " + v;
                return false;
            }
            o.picker.fixedStep = d;
        } else if (a == "--shot") {
            if (!next(&o.shot))
                return false;
        } else if (a == "--after") {
            if (!next(&v))
                return false;
            if (!ParseDouble(v, &d) || d < 0) {
                *error = "--after wants seconds, not " + v;
                return false;
            }
            o.after = d;
        } else if (a == "--frames") {
            if (!next(&v))
                return false;
            if (!ParseInt(v, &n) || n < 0) {
                *error = "--frames wants a count, not " + v;
                return false;
            }
            o.frames = n;
        } else {
            *error = "unknown argument " + a;
            return false;
        }
    }
    *options = o;
    return true;
}

void EffTestStartup::ReadMessageFontSetting() {
    script::ReadMessageFontSetting();
}
void EffTestStartup::SetupScripts() {
    script::SetupScripts();
}
bool EffTestStartup::StartScripts() {
    return Script::Get() && ExecScript(ScriptFileName(u"efftest").c_str(), "top");
}
void EffTestStartup::ShutdownGame() {
    script::ShutdownGame();
}
void EffTestStartup::CloseScripts() {
    script::CloseScripts();
}
void EffTestStartup::StartLive2D() {
    live2d::StartLive2D();
}
void EffTestStartup::StopLive2D() {
    live2d::StopLive2D();
}
void EffTestStartup::ReadSaveSlotList() {
    quillon::data::RestoreInterruptSave();
}

void InstallEffTestProgram(const EffTestOptions& options) {
    static EffTestStartup startup;
    g_options = options;
    g_shotTaken = g_shotFailed = false;
    g_framesWithoutBench = 0;
    DropLastLiveFrame();
    SetPickerSettings(options.picker);
    SetEffTestFactory(&MakeEffTestPlayer);
    AddScriptApiPackage(&OpenEffTestPackage);
    SetStartupServices(&startup);
    if (!options.shot.empty())
        AddPostDrawCallback(&ShotStep, nullptr);
}

bool EffTestProgramSucceeded() {
    return !g_shotFailed && (g_options.shot.empty() || g_shotTaken);
}

} // namespace lumenta
