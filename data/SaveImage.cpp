#include "data/SaveImage.h"

#include "data/GameDataBlob.h"
#include "data/SaveSlots.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/files.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/SaveFile.h"
#include "qlib/SystemTimer.h"
#include "qlib/TextEncoding.h"
#include "qlib/VersionBlock.h"
#include "qlib/Zip.h"
#include "qlib/log.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace quillon::data {

namespace {

constexpr size_t off_size = 0, off_version = 4, off_marker = 8, off_product_version = 12,
                 off_product_name = 16, off_name = 80, off_filename = 208, off_label = 240;

SaveImage main_image;
SaveImage interrupt_image;
int loaded_slot = -2;
double load_time = 0;

struct SaveImageLocalBlock {
    BYTE* p = nullptr;
    ~SaveImageLocalBlock() {
        if (p)
            LocalFree(p);
    }
};

std::string narrow_field(const uint8_t* p, size_t width) {
    size_t n = 0;
    while (n < width && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

void put_narrow_field(uint8_t* p, size_t width, const std::string& v, size_t limit) {
    size_t n = std::min(v.size(), limit);
    std::memset(p, 0, width);
    std::memcpy(p, v.data(), n);
}

// At most `limit` bytes of UTF-8 without splitting a sequence.
std::string utf8_cut(const std::string& v, size_t limit) {
    if (v.size() <= limit)
        return v;
    size_t n = limit;
    while (n > 0 && (uint8_t(v[n]) & 0xC0) == 0x80)
        --n;
    return v.substr(0, n);
}

std::string utf8_from_wide(const std::u16string& w) {
    if (w.empty())
        return {};
    std::string out(w.size() * 3 + 4, '\0');
    TRANS_CODE::result_t r =
        TRANS_CODE::wide_to_multibyte(65001, w.c_str(), int32_t(w.size()), out.data(), int32_t(out.size()));
    out.resize(r.count > 0 ? size_t(r.count) : 0);
    return out;
}

std::u16string wide_from_utf8(const std::string& s) {
    if (s.empty())
        return {};
    std::u16string out(s.size() + 1, u'\0');
    TRANS_CODE::result_t r =
        TRANS_CODE::utf8_to_wide(s.c_str(), int32_t(s.size()), out.data(), int32_t(out.size()));
    out.resize(r.count > 0 ? size_t(r.count) : 0);
    return out;
}

uint32_t product_version() {
    const VS_FIXEDFILEINFO* info = GetModuleFileVersion();
    if (!info)
        return 0;
    return ((info->dwProductVersionMS >> 16 & 0xFF) << 24) | ((info->dwProductVersionMS & 0xFF) << 16) |
           (info->dwProductVersionLS >> 16 & 0xFFFF);
}

// A length word and the bytes behind it, read only when they lie inside the content; what the length word did
// goes into `notes`.
bool save_image_read_section(const uint8_t* bytes, size_t length, size_t& at, std::vector<uint8_t>& out,
                             const char* what, std::vector<std::string>* notes) {
    auto note = [notes](std::string text) {
        if (notes)
            notes->push_back(std::move(text));
    };
    if (length < at || length - at < 4) {
        note(std::string("the content ends before the length word of its ") + what + " section");
        return false;
    }
    const uint32_t n = le_u32(bytes + at);
    at += 4;
    if (n == 0) {
        // An empty resume section is an ordinary save's; an empty data section keeps the running game's
        // state.
        if (std::strcmp(what, "data") == 0)
            note("the length word of its data section is 0");
    } else if (n <= length - at) {
        out.assign(bytes + at, bytes + at + n);
        at += n;
    } else {
        note(std::string("the length word of its ") + what + " section claims " + std::to_string(n) +
             " bytes, more than the " + std::to_string(length - at) + " left; the section is left empty");
    }
    return true;
}

// The resume section's records, when its count fits.
bool parse_resume(const std::vector<uint8_t>& resume, uint32_t& steps,
                  std::vector<IScriptHost::VarCell>& records) {
    if (resume.size() < 12)
        return false;
    steps = le_u32(resume.data() + 4);
    const uint64_t n = le_u32(resume.data() + 8);
    if (n > (resume.size() - 12) / 8)
        return false;
    records.resize(size_t(n));
    for (size_t k = 0; k < n; ++k)
        std::memcpy(records[k].data(), resume.data() + 12 + 8 * k, 8);
    return true;
}

int slot_kind_word_index(int slot) {
    return slot >= first_auto_slot && slot < interrupt_slot ? 0 : slot == interrupt_slot ? 1 : 2;
}

} // namespace

// ---- the header ----

SaveHeader::SaveHeader() {
    put_le_u32(bytes.data() + off_size, save_header_size);
    put_le_u32(bytes.data() + off_version, 6);
}
uint32_t SaveHeader::size() const {
    return le_u32(bytes.data() + off_size);
}
void SaveHeader::set_size(uint32_t v) {
    put_le_u32(bytes.data() + off_size, v);
}
uint32_t SaveHeader::version() const {
    return le_u32(bytes.data() + off_version);
}
uint32_t SaveHeader::marker() const {
    return le_u32(bytes.data() + off_marker);
}
uint32_t SaveHeader::product_version() const {
    return le_u32(bytes.data() + off_product_version);
}
std::string SaveHeader::product_name() const {
    return narrow_field(bytes.data() + off_product_name, 64);
}
std::u16string SaveHeader::name() const {
    std::u16string out;
    for (size_t k = 0; k < 64; ++k) {
        char16_t c = char16_t(le_u16(bytes.data() + off_name + 2 * k));
        if (c == 0)
            break;
        out += c;
    }
    return out;
}
std::string SaveHeader::filename() const {
    return narrow_field(bytes.data() + off_filename, 32);
}
std::string SaveHeader::label() const {
    return narrow_field(bytes.data() + off_label, 32);
}
bool SaveHeader::label_terminated() const {
    return std::memchr(bytes.data() + off_label, 0, 32) != nullptr;
}
void SaveHeader::set_marker(uint32_t v) {
    put_le_u32(bytes.data() + off_marker, v);
}
void SaveHeader::set_product_version(uint32_t v) {
    put_le_u32(bytes.data() + off_product_version, v);
}
void SaveHeader::set_product_name(const std::string& v) {
    put_narrow_field(bytes.data() + off_product_name, 64, v, 63);
}
void SaveHeader::set_name(const std::u16string& v) {
    std::memset(bytes.data() + off_name, 0, 128);
    size_t n = std::min<size_t>(v.size(), 63);
    // Never half a surrogate pair at the cut.
    if (n == 63 && n < v.size() && v[n - 1] >= 0xD800 && v[n - 1] < 0xDC00)
        --n;
    for (size_t k = 0; k < n; ++k)
        put_le_u16(bytes.data() + off_name + 2 * k, v[k]);
}
void SaveHeader::set_filename(const std::string& v) {
    put_narrow_field(bytes.data() + off_filename, 32, utf8_cut(v, 31), 31);
}
void SaveHeader::set_label(const std::string& v) {
    put_narrow_field(bytes.data() + off_label, 32, v, 31);
}

SaveImage& main_save_image() {
    return main_image;
}
SaveImage& interrupt_save_image() {
    return interrupt_image;
}

// ---- bytes ----

std::optional<size_t> ReadSaveHeader(SaveHeader* out, const uint8_t* bytes, size_t length, UINT code_page) {
    if (!bytes || length < 8)
        return std::nullopt;
    const uint32_t version = le_u32(bytes + off_version);
    if (version == 6 && length >= save_header_size) {
        if (out)
            std::memcpy(out->bytes.data(), bytes, save_header_size);
        return save_header_size;
    }
    if (version == 5 && length >= save_header_v5_size) {
        if (out) {
            SaveHeader h;
            h.bytes.fill(0);
            put_le_u32(h.bytes.data() + off_size, le_u32(bytes));
            put_le_u32(h.bytes.data() + off_version, 6);
            h.set_marker(le_u32(bytes + 8));
            h.set_product_version(le_u32(bytes + 12));
            h.set_product_name(narrow_field(bytes + 16, 64));
            std::string title = narrow_field(bytes + 80, 64);
            const UINT from = code_page ? code_page : TRANS_CODE::resolve_code_page(CP_THREAD_ACP);
            std::u16string wide(title.size() + 1, u'\0');
            TRANS_CODE::result_t r = TRANS_CODE::to_wide(from, title.c_str(), int32_t(title.size()),
                                                         wide.data(), int32_t(wide.size()));
            wide.resize(r.count > 0 ? size_t(r.count) : 0);
            h.set_name(wide);
            // The script name is copied as the multibyte text it is (a lead byte is never split at the cut).
            std::string file = narrow_field(bytes + 144, 32);
            if (file.size() > 31) {
                size_t n = 0;
                while (n < file.size()) {
                    size_t step = IsDBCSLeadByteEx(from, BYTE(file[n])) ? 2 : 1;
                    if (n + step > 31)
                        break;
                    n += step;
                }
                file.resize(n);
            }
            put_narrow_field(h.bytes.data() + off_filename, 32, file, 31);
            h.set_label(narrow_field(bytes + 176, 32));
            *out = h;
        }
        return save_header_v5_size;
    }
    return std::nullopt;
}

std::vector<uint8_t> SaveContent(const SaveImage& image) {
    std::vector<uint8_t> out;
    out.reserve(2048);
    out.insert(out.end(), image.header.bytes.begin(), image.header.bytes.end());
    append_le_u32(out, uint32_t(image.data.size()));
    out.insert(out.end(), image.data.begin(), image.data.end());
    append_le_u32(out, uint32_t(image.resume.size()));
    out.insert(out.end(), image.resume.begin(), image.resume.end());
    put_le_u32(out.data(), uint32_t(out.size()));
    return out;
}

bool ParseSaveContent(const uint8_t* bytes, size_t length, UINT code_page, SaveImage& out,
                      std::vector<std::string>* notes) {
    out = SaveImage{};
    out.data.reserve(2048);
    if (!bytes || length < 8)
        return false;
    std::optional<size_t> at = ReadSaveHeader(&out.header, bytes, length, code_page);
    if (!at)
        return false;
    size_t pos = *at;
    if (save_image_read_section(bytes, length, pos, out.data, "data", notes))
        save_image_read_section(bytes, length, pos, out.resume, "resume", notes);
    return true;
}

bool WriteSaveFile(const char16_t* path, const SaveImage& image, bool flush) {
    std::vector<uint8_t> content = SaveContent(image);
    return SaveZippedFile(path, content.data(), DWORD(content.size()), flush ? 1 : 0) != 0;
}

bool ReadSaveFile(const char16_t* path, UINT code_page, SaveImage& out, std::string* why,
                  std::vector<std::string>* notes) {
    out = SaveImage{};
    auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    FileFindData find;
    if (!path || !FileExists(path, &find))
        return refuse("the file does not exist");
    if (find.size > max_save_file_size)
        return refuse("the file is larger than any save");
    DWORD size = 0;
    SaveImageLocalBlock file{LoadFile(path, &size)};
    if (!file.p)
        return refuse("the file cannot be read");
    if (size < 12)
        return refuse("the file is too short");
    DWORD raw_size = 0;
    SaveImageLocalBlock raw{ZipToByte(file.p, size, &raw_size)};
    if (!raw.p)
        return refuse("the file does not unpack");
    if (raw_size < 8)
        return refuse("the content is too short");
    if (!ParseSaveContent(raw.p, raw_size, code_page, out, notes))
        return refuse("the content has no header of a known version");
    return true;
}

bool ReadSaveFileHeader(const char16_t* path, UINT code_page, SaveHeader& out, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    FileFindData find;
    if (!path || !FileExists(path, &find))
        return refuse("the file does not exist");
    if (find.size > max_save_file_size)
        return refuse("the file is larger than any save");
    // A prefix of the packed stream is read, four times longer each round, until the header unpacks.
    for (DWORD want = 4096;; want *= 4) {
        DWORD got = 0;
        SaveImageLocalBlock head{LoadFile(path, &got, want)};
        if (!head.p)
            return refuse("the file cannot be read");
        if (got < zf::kHeaderSize || find.size < zf::kHeaderSize)
            return refuse("the file is too short");
        zf::Header h;
        zf::read_header(head.p, h);
        if (h.magic != zf::kMagic || h.version != zf::kVersion)
            return refuse("the file is not a packed save");
        if (h.packed_size > find.size - zf::kHeaderSize || h.raw_size > zf::kMaxRawSize)
            return refuse("the file's sizes cannot be");
        if (h.raw_size == 0)
            return refuse("the content is empty");
        uint8_t bytes[save_header_size];
        const DWORD wanted = std::min<DWORD>(h.raw_size, save_header_size);
        _CZip z(0);
        int r = z.begin_inflate();
        if (r == Z_OK) {
            z.set_input(head.p + zf::kHeaderSize, std::min<size_t>(got - zf::kHeaderSize, h.packed_size));
            z.set_output(bytes, wanted);
            r = z.flush(Z_SYNC_FLUSH);
        }
        if (z.produced() < wanted) {
            const bool more = got < find.size && got - zf::kHeaderSize < h.packed_size;
            if ((r == Z_OK || r == Z_BUF_ERROR) && more)
                continue;
            return refuse("the file does not unpack");
        }
        if (!ReadSaveHeader(&out, bytes, size_t(z.produced()), code_page))
            return refuse("the content has no header of a known version");
        if (out.size() == 0)
            return refuse("the header's size is 0");
        if (out.marker() != save_marker)
            return refuse("the header's marker is not a save's");
        return true;
    }
}

void AppendScriptChunk(std::vector<uint8_t>& data, const IScriptHost::VarStore& store) {
    const size_t head = data.size();
    data.insert(data.end(), {'S', 'C', 'R', ' '});
    append_le_u32(data, 1);
    append_le_u32(data, 12);
    for (const auto& [name, cell] : store) {
        const size_t n = std::min(name.size(), std::strlen(name.c_str()));
        data.insert(data.end(), name.begin(), name.begin() + ptrdiff_t(n));
        data.push_back(0);
        data.insert(data.end(), cell.begin(), cell.end());
    }
    put_le_u32(data.data() + head + 8, uint32_t(data.size() - head));
}

bool ReadScriptChunk(const uint8_t* bytes, size_t length, IScriptHost::VarStore& out) {
    if (!bytes || length < 12 || std::memcmp(bytes, "SCR ", 4) != 0)
        return false;
    const uint32_t chunk = le_u32(bytes + 8);
    if (chunk < 12 || chunk > length)
        return false;
    IScriptHost::VarStore read;
    size_t at = 12;
    while (at < chunk) {
        const void* end = std::memchr(bytes + at, 0, chunk - at);
        if (!end)
            return false;
        const size_t name_end = size_t(static_cast<const uint8_t*>(end) - bytes);
        if (chunk - name_end - 1 < 8)
            return false;
        IScriptHost::VarCell cell;
        std::memcpy(cell.data(), bytes + name_end + 1, 8);
        read[std::string(reinterpret_cast<const char*>(bytes + at), name_end - at)] = cell;
        at = name_end + 9;
    }
    out = std::move(read);
    return true;
}

bool AppendGameDataChunk(std::vector<uint8_t>& data, std::vector<std::pair<uint32_t, uint32_t>>& chunks) {
    const size_t start = data.size();
    chunks.emplace_back(uint32_t(start), 0);
    if (!write_game_data(data)) // appends the finished document only
        return false;
    chunks.back().second = uint32_t(data.size() - start);
    return true;
}

bool SaveNamesAcceptable(const SaveHeader& header, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!header.label_terminated())
        return refuse("its label has no end");
    const std::string name = header.filename();
    if (name.empty())
        return refuse("it names no script");
    if (name.find("..") != std::string::npos)
        return refuse("its script name is not a plain name");
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return refuse("its script name is not a plain name");
    const std::u16string wide = wide_from_utf8(name);
    if (wide.empty())
        return refuse("its script name is not UTF-8");
    for (char16_t c : wide)
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            return refuse("its script name is not a plain name");
    // The global script holds the shared functions and no labels to resume at.
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower((unsigned char)c));
    if (lower == "_global")
        return refuse("it names the global script");
    IScriptHost& host = ScriptHost();
    if (!host.ScriptExists(wide))
        return refuse("its script does not exist");
    if (!host.LabelExists(wide, header.label()))
        return refuse("its label does not exist in its script");
    return true;
}

// ---- saving and loading ----

int WriteSaveImage(const char16_t* name, const char* label, bool write_now, bool force, int interrupt) {
    SaveImage& image = interrupt ? interrupt_image : main_image;
    bool keep_chunk = false;
    if (!name) {
        keep_chunk = image.data.size() >= 4 && !image.chunks.empty();
        if (keep_chunk) {
            image.data.resize(std::min<size_t>(image.chunks[0].second, image.data.size()));
            image.chunks.resize(1);
        }
    } else {
        // A name that does not fit its field would resume somewhere else: such a save is not made at all.
        std::u16string file;
        std::string top_label;
        const bool running = ScriptHost().ScriptStackTop(file, top_label);
        const std::string file_name = running ? utf8_from_wide(file) : std::string();
        const std::string resume_label = label && label[0] ? std::string(label)
                                         : running         ? top_label
                                                           : std::string();
        if (file_name.size() > save_name_limit) {
            log_print_u8("%s:%s: error. the script name \"%s\" is longer than %u bytes; no save is made.",
                         "saveload", "WriteSaveImage", file_name.c_str(), unsigned(save_name_limit));
            return 3;
        }
        if (resume_label.size() > save_name_limit) {
            log_print("%s:%s: error. the label \"%s\" is longer than %u bytes; no save is made.", "saveload",
                      "WriteSaveImage", resume_label.c_str(), unsigned(save_name_limit));
            return 3;
        }
        // A label taken from the running entry resumes at that label's start: the scenario player's resume
        // state counts from there (a save point without a label has just started its counts there).
        if (running && !(label && label[0]))
            ScriptHost().ResumeAtRunningLabelStart();
        image.header.set_size(save_header_size);
        put_le_u32(image.header.bytes.data() + 4, 6);
        image.header.set_marker(save_marker);
        image.header.set_product_version(product_version());
        image.header.set_product_name("velmorra_2");
        if (name[0] != 0 && name[0] != u'*')
            image.header.set_name(name);
        image.header.set_filename(file_name);
        image.header.set_label(resume_label);
    }
    if (!keep_chunk) {
        image.data.clear();
        image.data.reserve(2048);
        image.chunks.clear();
        IScriptHost::VarStore store;
        ScriptHost().GetVariables(store);
        AppendScriptChunk(image.data, store);
        image.chunks.emplace_back(0, uint32_t(image.data.size()));
    }
    if (!AppendGameDataChunk(image.data, image.chunks))
        return 3;
    if (!write_now)
        return 0;
    const int slot = interrupt ? interrupt_slot : next_auto_slot();
    return SaveGameData(save_command_base + slot, force);
}

int SaveGameData(int command, bool force) {
    std::optional<int> slot = save_command_slot(command);
    if (!slot)
        return 4;
    SaveImage& image = *slot == interrupt_slot ? interrupt_image : main_image;
    if (!force && *slot < first_auto_slot && slot_cache_entry(*slot).valid)
        return 5;
    IScriptHost& host = ScriptHost();
    image.resume.clear();
    append_le_u32(image.resume, 1);
    append_le_u32(image.resume, host.ResumeStepCount());
    std::vector<IScriptHost::VarCell> records = host.ResumeRecords();
    append_le_u32(image.resume, uint32_t(records.size()));
    for (const IScriptHost::VarCell& r : records)
        image.resume.insert(image.resume.end(), r.begin(), r.end());

    const std::u16string path = SlotFilePath(*slot);
    // The slot's old picture stands aside while the save is written: a save and a picture of another save
    // never meet, whenever the program may stop. It comes back only when the write fails.
    const std::u16string picture = SlotFilePath(*slot, u".bmp"), aside = SlotFilePath(*slot, u".bmp.old");
    const bool put_aside =
        MoveFileExW(picture.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!WriteSaveFile(path.c_str(), image, true)) {
        if (put_aside)
            MoveFileExW(aside.c_str(), picture.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        static const char* const kinds[] = {"Auto", "Interrupt", "Normal"};
        log_print("%s:%s: error. %s game data(%zu) save error.\n", "saveload", "SaveGameData",
                  kinds[slot_kind_word_index(*slot)], size_t(slot_file_number(*slot)));
        // The previous file stays whole on disk; the slot list keeps showing it.
        return 2;
    }
    if (put_aside)
        DeleteFileW(aside.c_str());
    if (*slot >= first_auto_slot && *slot < interrupt_slot) {
        // The global save follows the latest automatic save, written whole or not at all.
        const std::u16string global = SaveFilePath(global_save_file);
        if (!WriteSaveFile(global.c_str(), image, true))
            log_print("%s:%s: error. Global game data(%d) save error.\n", "saveload", "SaveGameData",
                      global_save_file);
        // The automatic slot's old picture goes at once; the scenario player draws the new one with its next
        // snapshot.
        DeleteSlotThumbnail(*slot);
        host.QueueSlotThumbnail(*slot);
    } else {
        host.WriteSlotThumbnail(*slot);
    }
    record_slot_save(*slot, image.header);
    return 0;
}

int LoadGameData(int command) {
    std::optional<int> slot = load_command_slot(command);
    if (!slot)
        return 4;
    SaveImage loaded;
    const std::u16string path = SlotFilePath(*slot);
    // Every refusal names the file it refuses.
    auto refuse = [&path](const std::string& reason) {
        log_print_w(u"%s:%s: error. %s is refused: %S.", u"saveload", u"LoadGameData", path.c_str(),
                    reason.c_str());
    };
    std::string why;
    std::vector<std::string> notes;
    if (!ReadSaveFile(path.c_str(), 0, loaded, &why, &notes)) {
        refuse(why);
        return 1;
    }
    // Everything the load will use is checked before the running game is given up.
    IScriptHost::VarStore variables;
    size_t blob_at = 0;
    if (!loaded.data.empty()) {
        if (!ReadScriptChunk(loaded.data.data(), loaded.data.size(), variables)) {
            log_print_w(u"%s:%s: error. Script::SetData\n", u"script", u"LoadScriptData");
            log_print("%s:%s: error. LoadScriptData\n", "saveload", "LoadGameData");
            refuse("its script variables are damaged");
            return 3;
        }
        blob_at = le_u32(loaded.data.data() + 8);
        if (!game_data_readable(loaded.data.data() + blob_at, loaded.data.size() - blob_at)) {
            log_print("%s:%s: error. game data\n", "saveload", "LoadGameData");
            refuse("its game data does not read");
            return 3;
        }
    }
    uint32_t steps = 0;
    std::vector<IScriptHost::VarCell> records;
    const bool has_resume = !loaded.resume.empty();
    if (has_resume && !parse_resume(loaded.resume, steps, records)) {
        log_print("%s:%s: error. resume section\n", "saveload", "LoadGameData");
        refuse("its resume section is damaged");
        return 3;
    }
    if (!SaveNamesAcceptable(loaded.header, &why)) {
        log_print("%s:%s: error. the save names no script that can start\n", "saveload", "LoadGameData");
        refuse(why);
        return 3;
    }
    // What the length words did is kept as the format asks, and said.
    for (const std::string& note : notes)
        log_print_w(u"%s:%s: %s: %S.", u"saveload", u"LoadGameData", path.c_str(), note.c_str());
    if (loaded.data.empty())
        log_print_w(u"%s:%s: %s holds no data; the running game's variables and game data stay.", u"saveload",
                    u"LoadGameData", path.c_str());

    (*slot == interrupt_slot ? interrupt_image : main_image) = loaded;
    IScriptHost& host = ScriptHost();
    host.ShutdownGame();
    if (!loaded.data.empty()) {
        host.SetVariables(std::move(variables));
        host.AfterLoad();
        if (!read_game_data(loaded.data.data() + blob_at, loaded.data.size() - blob_at))
            return 3;
    }
    LoadMemoryVariables();
    const std::u16string script = wide_from_utf8(loaded.header.filename());
    if (!host.RestartScript(script, loaded.header.label()))
        return 3;
    host.CallFunction("load_init");
    if (has_resume)
        host.Resume(steps, records);
    if (*slot == interrupt_slot) {
        // The interrupt save is used once: it moves to its consumed file, deleted only once the copy stands.
        DWORD size = 0;
        SaveImageLocalBlock bytes{LoadFile(path.c_str(), &size)};
        const std::u16string consumed = SaveFilePath(consumed_interrupt_file);
        if (bytes.p && SaveFile(consumed.c_str(), bytes.p, size, 1))
            DeleteFileW(path.c_str());
        LoadSlotCache(true);
    }
    load_time = SystemTimer::now();
    loaded_slot = *slot;
    return 0;
}

bool LoadMemoryVariables() {
    const std::u16string global = SaveFilePath(global_save_file);
    if (!FileExists(global.c_str()))
        return false;
    SaveImage image;
    if (!ReadSaveFile(global.c_str(), 0, image) || image.data.empty())
        return false;
    IScriptHost::VarStore file;
    if (!ReadScriptChunk(image.data.data(), image.data.size(), file))
        return false;
    IScriptHost& host = ScriptHost();
    IScriptHost::VarStore store;
    if (!host.GetVariables(store))
        return true;
    for (const std::string& name : host.MemoryVariableNames()) {
        auto it = file.find(name);
        store[name] = it == file.end() ? IScriptHost::VarCell{} : it->second;
    }
    host.SetVariables(std::move(store));
    return true;
}

bool StoreMemoryVariables(const std::string* name) {
    const std::u16string global = SaveFilePath(global_save_file);
    SaveImage image;
    if (!ReadSaveFile(global.c_str(), 0, image) || image.data.empty())
        return false;
    IScriptHost::VarStore ignored;
    if (!ReadScriptChunk(image.data.data(), image.data.size(), ignored))
        return false;
    IScriptHost& host = ScriptHost();
    IScriptHost::VarStore store;
    host.GetVariables(store);
    auto current = [&](const std::string& n) {
        auto it = store.find(n);
        return it != store.end() ? it->second : IScriptHost::VarCell{};
    };
    IScriptHost::VarStore wanted;
    if (!name) {
        for (const std::string& n : host.MemoryVariableNames())
            wanted[n] = current(n);
    } else {
        if (name->empty())
            return false;
        wanted[*name] = current(*name);
    }
    if (wanted.empty())
        return false;
    // Cells of names already in the chunk are overwritten in place; new names go at its end.
    uint32_t chunk = le_u32(image.data.data() + 8);
    std::vector<std::string> present;
    for (size_t at = 12; at < chunk;) {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(image.data.data() + at, 0, chunk - at));
        const size_t name_end = size_t(end - image.data.data());
        std::string entry(reinterpret_cast<const char*>(image.data.data() + at), name_end - at);
        auto it = wanted.find(entry);
        if (it != wanted.end()) {
            std::memcpy(image.data.data() + name_end + 1, it->second.data(), 8);
            present.push_back(entry);
        }
        at = name_end + 9;
    }
    std::vector<uint8_t> added;
    for (const auto& [n, cell] : wanted) {
        if (std::find(present.begin(), present.end(), n) != present.end())
            continue;
        added.insert(added.end(), n.begin(), n.end());
        added.push_back(0);
        added.insert(added.end(), cell.begin(), cell.end());
    }
    image.data.insert(image.data.begin() + chunk, added.begin(), added.end());
    put_le_u32(image.data.data() + 8, chunk + uint32_t(added.size()));
    return WriteSaveFile(global.c_str(), image, true);
}

int last_loaded_slot() {
    return loaded_slot;
}

double last_load_time() {
    return load_time;
}

void reset_save_images() {
    main_image = SaveImage{};
    interrupt_image = SaveImage{};
}

void reset_save_state_for_testing() {
    reset_save_images();
    loaded_slot = -2;
    load_time = 0;
    reset_slot_state_for_testing();
}

} // namespace quillon::data
