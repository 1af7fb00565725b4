// The program's entry. WinMain checks the crash guard of the last run, opens the log and the pack archives,
// makes the Direct3D object, reads the settings and the language, asks the launcher, marks the run in
// "SafetyQuit", opens the main window with its sound, device and input, starts the scripts and runs the
// message loop; every way out goes through one exit path that releases what was made, in the reverse order.
#pragma once

#include "platform/windows.h"

#include <string>

class DIApplication;

// What start-up asks of the parts of the program around the shell (the launcher and its dialogs, the
// Direct3D device, the scripts, the Live2D layer, the save slots). Every answer defaults to that of an
// ordinary first start: the dialogs answer "start", the language comes from the environment, no network,
// no update, the shader compiler is present, no scripts run.
class IStartupServices {
  public:
    virtual ~IStartupServices() = default;
    virtual int ShowSafetyDialog() { return IDOK; }
    // The language dialog: IDOK with the chosen language id, or IDCANCEL.
    virtual int ShowLanguageDialog(LANGID* chosen);
    virtual bool AskNetworkConsent() { return false; }
    virtual bool UpdateEndsProgram() { return false; }
    virtual bool ShaderCompilerPresent() { return true; }
    virtual int ShowLauncher() { return IDOK; }
    virtual void ReadMessageFontSetting() {}
    // Opens the game pad: by default the first connected XInput port, else the first game controller, else
    // XInput port 0.
    virtual HRESULT OpenPad(DIApplication* input);

    // Direct3D, by default through D3DApplication: the object is made before the settings are read, the
    // device once the main window is open.
    virtual bool CreateDirect3D(bool prefer9On12);
    virtual HRESULT SetDevice();
    virtual bool DeviceExists();
    virtual bool DeviceCanMipMap();
    virtual void LogVideoMemory();
    virtual void ClearBackBuffer();
    virtual void ReleaseDevice();

    // Scripts and the layers around them.
    virtual void StartLive2D() {}
    virtual void StopLive2D() {}
    virtual void ReadSaveSlotList() {}
    virtual void SetupScripts() {}
    // Loads the main script and runs its label "top"; false when no script runs.
    virtual bool StartScripts() { return false; }
    virtual void ShutdownGame() {}
    virtual void CloseScripts() {}
    // The program's own objects that must go while the device and the sound device still exist, once, on
    // the exit path after the scripts closed.
    virtual void ReleaseProgramObjects() {}
};

void SetStartupServices(IStartupServices* services);

// The game picture inside the screen: 1280 x 720 scaled by the smaller ratio, centred.
struct PicturePlacement {
    RECT rect{0, 0, 1280, 720};
    double aspect = 16.0 / 9.0;
};
extern PicturePlacement g_picture;
PicturePlacement ComputePicturePlacement(int width, int height);

// The time line of the log: local time with its offset from UTC, or UTC with "Z" when there is no time zone.
std::string FormatLogTime(const SYSTEMTIME& local, int offsetMinutes, bool haveZone, const SYSTEMTIME& utc);

// Set while the exit path releases the program's objects.
extern BYTE g_programEnding;

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
