#include "data/SaveSlots.h"

#include "data/SlotFiles.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/files.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/time.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/SaveFile.h"
#include "qlib/SystemTimer.h"
#include "qlib/Zip.h"
#include "qlib/log.h"

#include <array>
#include <memory>

namespace quillon::data {

namespace {

std::array<SlotCacheEntry, save_slot_count> cache;
bool cache_loaded = false;
int current_auto = -1;

uint64_t filetime_value(const FILETIME& t) {
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

uint64_t now_filetime() {
    FILETIME t{};
    GetSystemTimeAsFileTime(&t);
    return filetime_value(t);
}

struct SaveSlotsLocalBlock {
    BYTE* p = nullptr;
    ~SaveSlotsLocalBlock() {
        if (p)
            LocalFree(p);
    }
};

} // namespace

int slot_file_number(int slot) {
    return slot > 111 ? slot : slot + 1;
}

std::u16string SaveFilePath(int file_number, const char16_t* extension) {
    std::u16string path = CreateUserFileName(1, file_number);
    if (path.empty() || !extension)
        return path;
    size_t dot = path.rfind(u'.');
    size_t slash = path.find_last_of(u"\\/");
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash))
        path.resize(dot);
    return path + extension;
}

std::u16string SlotFilePath(int slot, const char16_t* extension) {
    return SaveFilePath(slot_file_number(slot), extension);
}

std::optional<int> save_command_slot(int command) {
    if (command >= save_command_base && command < save_command_base + save_slot_count)
        return command - save_command_base;
    return std::nullopt;
}

std::optional<int> load_command_slot(int command) {
    if (command >= load_command_base && command < load_command_base + save_slot_count)
        return command - load_command_base;
    return std::nullopt;
}

void LoadSlotCache(bool force) {
    if (cache_loaded && !force)
        return;
    for (SlotCacheEntry& entry : cache)
        entry = SlotCacheEntry{};
    for (int slot = 0; slot < save_slot_count; ++slot) {
        SlotCacheEntry& entry = cache[size_t(slot)];
        entry.header.bytes.fill(0);
        std::u16string path = SlotFilePath(slot);
        FileFindData find;
        if (!FileExists(path.c_str(), &find))
            continue;
        // Only the header is read: a slot list never waits for (or fills memory with) a whole file.
        SaveHeader header;
        std::string why;
        if (!ReadSaveFileHeader(path.c_str(), 0, header, &why)) {
            log_print_w(u"%s:%s: %s shows as an empty slot: %S.", u"saveload", u"LoadSlotCache", path.c_str(),
                        why.c_str());
            continue;
        }
        entry.header = header;
        entry.time = filetime_value(find.write_time);
        entry.valid = 1;
    }
    cache_loaded = true;
}

const SlotCacheEntry& slot_cache_entry(int slot) {
    LoadSlotCache(false);
    static const SlotCacheEntry none{};
    return slot >= 0 && slot < save_slot_count ? cache[size_t(slot)] : none;
}

void set_slot_cache_entry(int slot, const SlotCacheEntry& entry) {
    LoadSlotCache(false);
    if (slot >= 0 && slot < save_slot_count)
        cache[size_t(slot)] = entry;
}

int FindNewestSlot(int first, int end) {
    LoadSlotCache(false);
    int best = -1;
    for (int slot = std::max(first, 0); slot < std::min(end, save_slot_count); ++slot) {
        const SlotCacheEntry& e = cache[size_t(slot)];
        if (e.valid && (best < 0 || e.time > cache[size_t(best)].time))
            best = slot;
    }
    return best;
}

void FindCurrentAutoSlot() {
    current_auto = 109;
    LoadSlotCache(false);
    uint64_t best = 0;
    for (int slot = first_auto_slot; slot < interrupt_slot; ++slot) {
        const SlotCacheEntry& e = cache[size_t(slot)];
        if (e.valid && e.time >= best) {
            current_auto = slot;
            best = e.time;
        }
    }
    for (int slot = first_auto_slot; slot < interrupt_slot; ++slot) {
        const SlotCacheEntry& e = cache[size_t(slot)];
        if (!e.valid)
            continue;
        if (e.time != best)
            break;
        current_auto = slot;
    }
}

int current_auto_slot() {
    return current_auto;
}

int next_auto_slot() {
    if (current_auto < 0)
        FindCurrentAutoSlot();
    if (last_loaded_slot() == current_auto && last_load_time() + 1.0 > SystemTimer::now())
        return current_auto;
    int next = current_auto + 1;
    if (next < first_auto_slot || next >= interrupt_slot)
        next = first_auto_slot;
    current_auto = next;
    return next;
}

void record_slot_save(int slot, const SaveHeader& header) {
    if (slot < 0 || slot >= save_slot_count)
        return;
    LoadSlotCache(false);
    SlotCacheEntry& entry = cache[size_t(slot)];
    const uint32_t size = entry.header.size(), version = entry.header.version();
    entry.header = header;
    entry.header.set_size(size);
    // The size and version of the entry stay as they were.
    put_le_u32(entry.header.bytes.data() + 4, version);
    entry.time = now_filetime();
    entry.valid = 1;
}

bool DeleteSlotThumbnail(int slot) {
    std::u16string path = SlotFilePath(slot, u".bmp");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path.c_str()))
        return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool RestoreInterruptSave() {
    // A start reads the slot list from the save folder as it is now: nothing an earlier start of this process
    // read stands, and the auto-save rotation is found again.
    cache_loaded = false;
    current_auto = -1;
    if (RecoverSlotOperations())
        LoadSlotCache(true);
    std::u16string interrupt = SlotFilePath(interrupt_slot);
    std::u16string consumed = SaveFilePath(consumed_interrupt_file);
    if (!FileExists(interrupt.c_str()) && FileExists(consumed.c_str())) {
        DWORD size = 0;
        SaveSlotsLocalBlock bytes{LoadFile(consumed.c_str(), &size)};
        // The copy goes through a temporary file: an interrupted copy leaves no half file behind.
        if (bytes.p && SaveFile(interrupt.c_str(), bytes.p, size, 1)) {
            DeleteFileW(consumed.c_str());
            DeleteSlotThumbnail(interrupt_slot);
        }
        LoadSlotCache(true);
    }
    return true;
}

void reset_slot_state_for_testing() {
    for (SlotCacheEntry& entry : cache)
        entry = SlotCacheEntry{};
    cache_loaded = false;
    current_auto = -1;
}

} // namespace quillon::data
