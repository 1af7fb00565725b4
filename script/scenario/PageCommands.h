// The bodies of the page commands of the scripts: _frame chooses the pictures of the message window, _page
// puts the queued text pieces on screen as one page (with the speaker's name plate), records them for the
// backlog and sets up the wait for the player and the automatic mode.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <string>

class D3DFont;

namespace scenario {

extern int32_t pageCounter;
extern std::u16string recentText;
extern BYTE recentTextRestart;

// A name plate record ("mainName.dat"): the display format ("%s" stands for the name), the shift in line
// steps and the plate's colour.
struct NameInfo {
    std::u16string name;
    std::u16string format;
    int32_t shift = 0;
    DWORD colour = 0xFFFFFFFF;
};
// The record of a speaker; record 0 ("*", "%s", 0, white) until the name table exists.
NameInfo FindNameInfo(const std::u16string& speaker);
void SetNameTable(NameInfo (*find)(const std::u16string& speaker));
// The shown name: the format's first "%s" replaced by the name (never a printf format), cut at 224 units.
std::u16string FormatSpeakerName(const std::u16string& format, const std::u16string& name);

void FrameCommand(const char* frameName, const char* backName, bool force);
void PageCommand(int32_t page, bool markRead, double wait);
void OutputQueuedLines();
bool OutputTextLine(const std::u16string& text);
// The font for the current window's description; one reference for the caller unless it is the window's.
D3DFont* GetMessageFont();

} // namespace scenario
