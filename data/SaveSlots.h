// Save slots: 111 slots (0-99 normal, 100-109 automatic in rotation, 110 the interrupt save), their files
// under the user's save folder, the menu commands that name them, the slot cache of every slot's header and
// the start-up step that brings back a consumed interrupt save.
#pragma once

#include "data/SaveImage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::data {

constexpr int save_slot_count = 111;
constexpr int first_auto_slot = 100;
constexpr int interrupt_slot = 110;
constexpr int global_save_file = 980;
constexpr int consumed_interrupt_file = 311;
constexpr int work_file_slot = 112;
constexpr int save_command_base = 40400;
constexpr int load_command_base = 40200;

// The file number of a slot: slot + 1, an index above 111 itself.
int slot_file_number(int slot);
// The slot's file path with its extension replaced (".dat" for the save itself).
std::u16string SlotFilePath(int slot, const char16_t* extension = u".dat");
// The path of a file number of the save kind.
std::u16string SaveFilePath(int file_number, const char16_t* extension = u".dat");
std::optional<int> save_command_slot(int command);
std::optional<int> load_command_slot(int command);

struct SlotCacheEntry {
    SaveHeader header;
    uint64_t time = 0; // 100-ns units since 1601, UTC
    uint8_t valid = 0;
};

// Fills the cache when not loaded yet (or always with force).
void LoadSlotCache(bool force);
const SlotCacheEntry& slot_cache_entry(int slot);
// Replaces a slot's entry (slot copies, exchanges and deletions).
void set_slot_cache_entry(int slot, const SlotCacheEntry& entry);
// The newest slot holding a save among [first, end); the lowest index on equal times; -1 for none.
int FindNewestSlot(int first, int end);
void FindCurrentAutoSlot();
int current_auto_slot();
// The automatic slot the next automatic save goes to (the rotation; the same slot within a second of its
// load).
int next_auto_slot();
// Records a save into a slot's cache entry (header fields and the current time).
void record_slot_save(int slot, const SaveHeader& header);
// Start-up: forgets the slot list read before and brings back a consumed interrupt save; always true.
bool RestoreInterruptSave();
// Deletes the slot's thumbnail picture; true when it is gone (deleted now or never there).
bool DeleteSlotThumbnail(int slot);
// Start-of-process state (tests).
void reset_slot_state_for_testing();

} // namespace quillon::data
