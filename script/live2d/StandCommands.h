// The stand characters' records and the commands that fill them: touch reactions of Live2D stands, the free
// lists of stand objects, the model clock's speed, lip sync switches and motion notes, and the script's timed
// wait (which also answers whether an object still animates). Empty object names mean the current object of
// the picture commands. Window thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace live2d {

// One behaviour of a Live2D stand: kind 1 looks at the pointer (timer counts the seconds of attention left),
// kind 2 answers a click inside `hitArea` with one voice of `voices` (separated by space, comma or "/") and
// the motion group `motion`.
struct L2DStandAction {
    std::u16string layer;
    int32_t kind = 0;
    double timer = 0.0;
    uint8_t enabled = 1;
    std::string hitArea;   // at most 31 bytes
    std::string motion;    // at most 31 bytes
    std::u16string voices; // at most 63 characters
};
extern std::vector<L2DStandAction> l2dStandActions;

// A stand object's free list: texts with two values each, kept for the scripts.
struct StandFreeEntry {
    std::string text;
    double first = 0.0;
    double second = 0.0;
};
struct StandRecord {
    std::u16string name;
    std::vector<StandFreeEntry> free;
};
extern std::vector<StandRecord> standRecords;
StandRecord* FindStandRecord(const std::u16string& name);

// Forgets every stand action, record and layer touch (leaving the scenario screen).
void ClearStandRecords();

// Appends a kind-2 action: `hitArea` and `motion` cut to 31 bytes, `voices` to 63 characters, never inside a
// character.
void L2DTouchCommand(const char* hitArea, const char* motion, const std::u16string& voices,
                     const std::u16string& name);
void StandFreeCommand(const std::u16string& name, const char* text, double value);
// With a name: 2 while the object has tracks, 1 without, 0 when there is no such object. Without: sets the
// automatic wait (1 ms while skipping) and answers 0.
int WaitCommand(const std::u16string& name, bool clearText, double seconds);
// Model name "*" sets the speed of the model clock; any other names a Live2D object.
void L2DSpeedCommand(const std::u16string& name, double speed);
void L2DLipSyncCommand(const std::u16string& name, bool on);
// The note of a motion group ("" = the playing one) of a Live2D object as UTF-8; "" when there is none.
const char* L2DMotionMemoCommand(const char* group, const std::u16string& name);

} // namespace live2d
