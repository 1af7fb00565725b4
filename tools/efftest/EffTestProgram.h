// The efftest program's parts: its command line, its start-up (the game's scripts from the effect test
// script's "top", without the launcher, language and network dialogs), and the screenshot it can take and
// quit after.
#pragma once

#include "app/Startup.h"
#include "tools/efftest/EffTestPlayer.h"

#include <string>
#include <vector>

namespace lumenta {

struct EffTestOptions {
    PickerSettings picker;
    std::string shot; // a picture file to write (PNG), empty for none
    // Bench seconds after the request (or the bench's start) before the picture. Negative: not given, which
    // means 1 s, or the last frame of the request's effects when they have all ended before then.
    double after = -1.0;
    int64_t frames = -1;   // frames after the request instead, when not negative
    bool headless = false; // no window system: the offscreen video and dummy audio drivers
    bool help = false;
};

// Reads the arguments (without the program's name); false with a message for a bad one.
bool ParseEffTestArguments(const std::vector<std::string>& arguments, EffTestOptions* options,
                           std::string* error);
// The text --help prints.
const char* EffTestUsage();

// A request word from the command line: "f:1.5" and "i:3" say the kind; otherwise a whole number is an int32
// and any other number a float. False when it is no number.
bool ParseRequestWord(const std::string& text, uint32_t* bits);

// The start-up steps of the efftest program.
class EffTestStartup : public IStartupServices {
  public:
    void ReadMessageFontSetting() override;
    void SetupScripts() override;
    bool StartScripts() override;
    void ShutdownGame() override;
    void CloseScripts() override;
    void StartLive2D() override;
    void StopLive2D() override;
    void ReadSaveSlotList() override;
};

// Installs the picker bench, the script package, the start-up above and the screenshot step of the options.
void InstallEffTestProgram(const EffTestOptions& options);
// After the run: true unless a picture was asked for and could not be written.
bool EffTestProgramSucceeded();

} // namespace lumenta
