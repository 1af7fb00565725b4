// Slot files beyond the save itself: thumbnails (a BMP beside the slot file with a record that ties it to its
// slot, guarded by a CRC-32), file operations that retry while another process holds a file, and the player's
// copy, exchange and delete of slots, which put the destination back as it was when a step fails.
#pragma once

#include "platform/windows.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::data {

constexpr uint32_t snapshot_record_size = 132;

struct snapshot_record_t {
    uint32_t slot = 0;
    uint32_t flags = 0;
    std::u16string caption;
};

// The 132 record bytes (version 3) with their CRC-32.
std::array<uint8_t, snapshot_record_size> make_snapshot_record(uint32_t slot, uint32_t flag,
                                                               const std::u16string& caption);
// Where the record sits in a BMP (behind the colour table), none when the headers place it outside the bytes.
std::optional<size_t> snapshot_record_offset(const uint8_t* bmp, size_t length);
// The record of a thumbnail's bytes when its magic, length, CRC-32 and version (3, or 2 converted from the
// code page) hold; the slot is not checked here.
std::optional<snapshot_record_t> read_snapshot_record(const uint8_t* bmp, size_t length, UINT code_page);

// 0 when the file is gone; else the system error (3 for an empty path). Locked files are retried.
uint32_t DeleteFileRetry(const std::u16string& path);
// Copies through a temporary file in the destination's folder renamed over the destination; a missing source
// deletes the destination.
bool CopyFileRetry(const std::u16string& destination, const std::u16string& source);

bool WriteThumbnailFile(const std::u16string& path, uint32_t slot, const std::u16string* caption,
                        const uint8_t* picture, size_t length, uint32_t flag);
// The slot's picture with its record cut out, its flag and plain caption; none when missing or not its own.
std::optional<std::vector<uint8_t>> LoadSlotThumbnailPicture(int slot, UINT code_page, uint32_t* flag,
                                                             std::u16string* caption);
bool RetagThumbnail(const std::u16string& path, uint32_t new_slot, uint32_t old_slot);
std::u16string PlainCaption(const std::u16string& caption);
// The drawing height of a thumbnail: at most width x 720 / 1280.
int ClampThumbnailHeight(int width, int height);

// Copy and exchange write their destinations only once every backup and work file stands, marked by a
// journal work file (".copy" or ".swap", file number 112, holding the two slot numbers as u32 each) that
// goes when the destinations are written.
bool CopySaveSlot(int destination, int source);
bool SwapSaveSlots(int a, int b);
bool DeleteSaveSlot(int slot);
// At start-up: finishes a copy or exchange whose journal is still there, deletes the work files of one that
// never began to write, copies cut off before their rename ("*.copying") and thumbnails put aside by an
// interrupted save ("*.bmp.old"). True when slot files may have changed.
bool RecoverSlotOperations();

} // namespace quillon::data
