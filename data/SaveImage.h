// Save images: the 272-byte header that names a save and where the scenario stands, the "SCR " chunk of
// script variables, the game-data blob and the scenario player's resume section; building an image, writing
// it into a slot, loading it back, and the memory variables kept in the global save. Everything read from a
// save is checked before use: a damaged or crafted save is refused before the running game is shut down.
#pragma once

#include "app/ScriptHost.h"
#include "platform/windows.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::data {

constexpr uint32_t save_header_size = 272;
constexpr uint32_t save_header_v5_size = 208;
constexpr uint32_t save_marker = 0xFFFFFFFF;
// The widest script file name (UTF-8) and label a header holds.
constexpr size_t save_name_limit = 31;
// No save file is larger: a packed blob of the largest content the unpacker accepts, with room to spare.
constexpr uint64_t max_save_file_size = uint64_t(257) << 20;

// The version-6 header, kept as its bytes; fields read and written at their offsets.
struct SaveHeader {
    std::array<uint8_t, save_header_size> bytes{};

    // A new header: size 272, version 6, everything else 0.
    SaveHeader();
    uint32_t size() const;
    void set_size(uint32_t v);
    uint32_t version() const;
    uint32_t marker() const;
    uint32_t product_version() const;
    // The product name, title, script file name (UTF-8) and label up to their terminators (or widths).
    std::string product_name() const;
    std::u16string name() const;
    std::string filename() const;
    std::string label() const;
    // Whether the label ends within its 32 bytes.
    bool label_terminated() const;
    void set_marker(uint32_t v);
    void set_product_version(uint32_t v);
    void set_product_name(const std::string& v);
    void set_name(const std::u16string& v);  // at most 63 units
    void set_filename(const std::string& v); // at most 31 bytes, never a split UTF-8 sequence
    void set_label(const std::string& v);    // at most 31 bytes
};

struct SaveImage {
    SaveHeader header;
    std::vector<uint8_t> data; // the "SCR " chunk, then the game-data blob
    std::vector<std::pair<uint32_t, uint32_t>> chunks;
    std::vector<uint8_t> resume;
};

// The two process-wide images.
SaveImage& main_save_image();
SaveImage& interrupt_save_image();

// ---- bytes ----

// The position behind the header (272 for version 6, 208 for version 5), none when the bytes hold no header.
// A version-5 title is converted from `code_page` (0: the language's code page).
std::optional<size_t> ReadSaveHeader(SaveHeader* out, const uint8_t* bytes, size_t length, UINT code_page);
// The uncompressed content of a save file: header, L1 and data, L2 and resume; false without a header.
std::vector<uint8_t> SaveContent(const SaveImage& image);
// `notes` (when given) receives what the content's length words did: a section of length 0, or one whose
// length word claims more bytes than the content holds (that section is left empty).
bool ParseSaveContent(const uint8_t* bytes, size_t length, UINT code_page, SaveImage& out,
                      std::vector<std::string>* notes = nullptr);
bool WriteSaveFile(const char16_t* path, const SaveImage& image, bool flush);
// `why` (when given) receives the reason of a false result; `notes` as for ParseSaveContent. A file larger
// than any save is refused before it is read.
bool ReadSaveFile(const char16_t* path, UINT code_page, SaveImage& out, std::string* why = nullptr,
                  std::vector<std::string>* notes = nullptr);
// The header of a save file read from the first bytes of its packed blob, so that a slot scan never reads a
// whole file: false with the reason when the file cannot hold a save (too short or too large, not a packed
// blob, sizes that cannot be, an empty content, no header of a known version, size 0 or another marker).
bool ReadSaveFileHeader(const char16_t* path, UINT code_page, SaveHeader& out, std::string* why);

// Appends a "SCR " chunk of the store (names in store order).
void AppendScriptChunk(std::vector<uint8_t>& data, const IScriptHost::VarStore& store);
// Reads a "SCR " chunk at the start of `bytes`: false unless the tag, the length (12 up to `length`), every
// name's terminator and every cell lie inside.
bool ReadScriptChunk(const uint8_t* bytes, size_t length, IScriptHost::VarStore& out);
bool AppendGameDataChunk(std::vector<uint8_t>& data, std::vector<std::pair<uint32_t, uint32_t>>& chunks);

// Whether a loaded header names a script the load may start: a plain base name of printable characters
// without '/', '\', ':' or "..", not the global script, of a script that exists and answers for the label,
// and a label terminated within its field. `why` receives the reason of a refusal.
bool SaveNamesAcceptable(const SaveHeader& header, std::string* why = nullptr);

// ---- saving and loading ----

// Builds the main (interrupt 0) or interrupt image; name null keeps the header, "" or "*..." the title. A
// script name or label that does not fit its header field is refused with a log line (3, nothing changed).
// Without a label the image resumes at the start of the running label, and the scenario player's resume
// state counts from there.
int WriteSaveImage(const char16_t* name, const char* label, bool write_now, bool force, int interrupt);
// 0 done, 2 the file could not be written, 4 not a save command, 5 an occupied normal slot without force.
int SaveGameData(int command, bool force);
// 0 loaded, 1 the file could not be read, 3 the save was refused or did not start, 4 not a load command.
int LoadGameData(int command);
bool LoadMemoryVariables();
// name null: every name on the memory-variable list.
bool StoreMemoryVariables(const std::string* name);

// The last loaded slot (-2 at start) and the time of that load.
int last_loaded_slot();
double last_load_time();
// Both images back to new images: a restarted game has built none, so no save writes the game before it.
void reset_save_images();
// Start-of-process state of the saves (tests): both images, the last load and the slot list.
void reset_save_state_for_testing();

} // namespace quillon::data
