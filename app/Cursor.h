// The game's mouse cursor: the cursor table from "mainCursor.dat", the per-type animation, the automatic
// glide to a target point; the frame-rate overlay and screenshots live beside it.
#pragma once

#include "platform/windows.h"

#include <string>
#include <vector>

typedef int32_t CSRTYPE;
constexpr CSRTYPE CSRTYPE_HIDDEN = 4;

// One record of "mainCursor.dat" (360 bytes on disk).
struct CursorRecord {
    std::u16string name; // picture name; "*" is the system arrow
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    POINT hotSpots[16] = {};
    struct Animation {
        uint32_t frames;
        uint32_t durationMs;
    } animation[16] = {};
};
constexpr size_t kCursorRecordSize = 360;

// Parses the records of a "mainCursor.dat" image; a trailing incomplete record is ignored.
std::vector<CursorRecord> ParseCursorTable(const BYTE* data, size_t size);
// Writes records in the file's layout (the tool that makes the demo data uses it).
std::vector<BYTE> SerializeCursorTable(const std::vector<CursorRecord>& records);

struct CursorState {
    std::vector<CursorRecord> table;
    int32_t requested = CSRTYPE_HIDDEN;
    int32_t applied = CSRTYPE_HIDDEN;
    int32_t appliedRecord = -1;
    double clock = 0;
    int32_t frame = 0;
    // Automatic movement.
    POINT target{-1, -1};
    double currentX = -1, currentY = -1;
    double accumulator = 0;
    int32_t mismatches = 0;
};
extern CursorState g_cursor;

// Reads "mainCursor.dat" into the table and keeps "CursorImage" below the number of records.
void LoadCursorTable();
// Loads the picture sheet of a table entry for the device cursor. A sheet that cannot be loaded is reported
// once and not tried again until the table is read anew; such an entry shows the system's arrow.
bool LoadCursorSheet(uint32_t record);
bool CursorSheetFailed(uint32_t record);
// The animation frame of a column after advancing the clock by dt (the clock is advanced in place).
int32_t AdvanceCursorFrame(const CursorRecord* record, int column, double* clock, double dt, bool* changed);
// Where the cursor's picture for a type starts: column = type (0 for the hidden type).
int CursorColumn(CSRTYPE type);

// The automatic glide toward g_cursor.target, one step every 1/60 s; reads and sets the mouse position
// through the given functions (client coordinates).
struct CursorMover {
    bool (*getPosition)(POINT* pt) = nullptr;
    void (*setPosition)(int x, int y) = nullptr;
};
void UpdateCursorAutoMove(double dt, bool enabled, int speed, const CursorMover& mover);
void ResetCursorAutoMove();

// The device side of the cursor: a hardware colour cursor when the device offers one and "HWCursor" allows
// it, else a software cursor that the frame draws last.
void SetCursorType(CSRTYPE type);
// The per-frame cursor update; true when the cursor shows as wanted.
bool UpdateCursor(double dt);
void ShowHardwareCursor(bool show, bool force);
bool CanUseHardwareCursor();
bool CursorHasPicture();
void ReleaseCursor();
// Draws the software cursor at the mouse position (the frame's last drawing step).
bool HasSoftwareCursor();
void DrawSoftwareCursor();
// The developer frame-rate overlay (Shift+I), drawn at the top-left corner of the game picture.
void DrawFrameRateOverlay();
// The overlay's text for the given figures.
std::u16string FrameRateText(double framesPerSecond, bool recording, int width, int height, bool windowed,
                             int refresh, const char* modeFormat, const char* backFormat, POINT mouse);
void ReleaseFrameRateFont();

// The cell of a sheet (ARGB rows) for a column and frame, as ARGB rows of the cell's size.
std::vector<uint32_t> CutCursorCell(const std::vector<uint32_t>& sheet, int sheetWidth, int sheetHeight,
                                    int cellWidth, int cellHeight, int column, int frame);

// The screenshot file name for a moment and an extension; `counter` > 0 adds "(n)".
std::u16string ScreenshotFileName(const std::u16string& folder, const SYSTEMTIME& t,
                                  const char16_t* extension, int counter);
// The extension of a "CaptureFormat" value.
const char16_t* CaptureExtension(DWORD format);
// Writes the game picture (the letterboxed viewport of the back buffer) in the "CaptureFormat" format. With
// a given, non-empty path the format's extension is added to it; with an empty buffer (capacity > 0) the
// chosen name is copied into it; null picks a name by date and time. True when the picture was written.
bool SaveScreenshot(char16_t* path, size_t capacity);
