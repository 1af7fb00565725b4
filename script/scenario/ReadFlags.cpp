#include "script/scenario/ReadFlags.h"

#include "app/Settings.h"
#include "platform/win32/byteorder.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/SaveFile.h"
#include "qlib/log.h"
#include "qlib/string_cast.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"

#include <algorithm>

namespace scenario {

namespace {

// A bounded reader: every count is checked against the bytes left before anything is allocated.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool U32(uint32_t& v) {
        if (end_ - p_ < 4)
            return false;
        v = le_u32(p_);
        p_ += 4;
        return true;
    }
    bool Name(std::u16string& out) {
        out.clear();
        for (;;) {
            if (end_ - p_ < 2)
                return false;
            char16_t c = (char16_t)le_u16(p_);
            p_ += 2;
            if (c == 0)
                return true;
            out += c;
        }
    }
    size_t Left() const { return (size_t)(end_ - p_); }
    const uint8_t* Take(size_t n) {
        const uint8_t* at = p_;
        p_ += n;
        return at;
    }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
};

void PutName(std::vector<uint8_t>& out, const std::u16string& name) {
    for (char16_t c : name) {
        out.push_back((uint8_t)c);
        out.push_back((uint8_t)(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

std::u16string UserFile(int number) {
    return CreateUserFileName(1, number);
}

std::u16string NameOf(const char16_t* path) {
    return ScriptNameFromPath(path ? path : u"");
}

bool ReadFlagsSameName(const std::u16string& a, const std::u16string& b) {
    return StrToUpperW(a.c_str()) == StrToUpperW(b.c_str());
}

// Reads a whole user file; a missing file is an empty history (true, no bytes).
bool ReadWhole(const char16_t* path, std::vector<uint8_t>& out, bool& exists) {
    out.clear();
    exists = FileExists(path);
    if (!exists)
        return true;
    DWORD size = 0;
    BYTE* block = LoadFile(path, &size);
    if (!block)
        return false;
    out.assign(block, block + size);
    LocalFree(block);
    return true;
}

} // namespace

ReadFlagState& ReadFlags() {
    static ReadFlagState state;
    return state;
}

ChoiceHistoryState& ChoiceHistory() {
    static ChoiceHistoryState state;
    return state;
}

bool ParseReadFlags(const uint8_t* data, size_t size, std::vector<ReadFlagRecord>& out) {
    out.clear();
    Reader r(data, size);
    uint32_t count = 0;
    if (!r.U32(count))
        return size == 0;
    // Every record takes at least a name terminator and a byte count.
    if (count > r.Left() / 6)
        return false;
    out.resize(count);
    for (ReadFlagRecord& rec : out) {
        uint32_t n = 0;
        if (!r.Name(rec.name) || !r.U32(n) || n > r.Left()) {
            out.clear();
            return false;
        }
        const uint8_t* bytes = r.Take(n);
        rec.bits.assign(bytes, bytes + n);
    }
    return true;
}

std::vector<uint8_t> SerializeReadFlags(const std::vector<ReadFlagRecord>& records) {
    std::vector<uint8_t> out;
    append_le_u32(out, (uint32_t)records.size());
    for (const ReadFlagRecord& rec : records) {
        PutName(out, rec.name);
        append_le_u32(out, (uint32_t)rec.bits.size());
        out.insert(out.end(), rec.bits.begin(), rec.bits.end());
    }
    return out;
}

bool ParseChoiceHistory(const uint8_t* data, size_t size, std::vector<ChoiceRecord>& out) {
    out.clear();
    Reader r(data, size);
    uint32_t count = 0;
    if (!r.U32(count))
        return size == 0;
    if (count > r.Left() / 6)
        return false;
    out.resize(count);
    for (ChoiceRecord& rec : out) {
        uint32_t lists = 0;
        if (!r.Name(rec.name) || !r.U32(lists) || lists > r.Left() / 4) {
            out.clear();
            return false;
        }
        rec.lists.resize(lists);
        for (auto& list : rec.lists) {
            uint32_t n = 0;
            if (!r.U32(n) || n > r.Left() / 4) {
                out.clear();
                return false;
            }
            list.resize(n);
            for (int32_t& v : list) {
                uint32_t u = 0;
                r.U32(u);
                v = (int32_t)u;
            }
        }
    }
    return true;
}

std::vector<uint8_t> SerializeChoiceHistory(const std::vector<ChoiceRecord>& records) {
    std::vector<uint8_t> out;
    append_le_u32(out, (uint32_t)records.size());
    for (const ChoiceRecord& rec : records) {
        PutName(out, rec.name);
        append_le_u32(out, (uint32_t)rec.lists.size());
        for (const auto& list : rec.lists) {
            append_le_u32(out, (uint32_t)list.size());
            for (int32_t v : list)
                append_le_u32(out, (uint32_t)v);
        }
    }
    return out;
}

bool LoadReadFlags(const char16_t* path) {
    std::vector<uint8_t> bytes;
    bool exists = false;
    if (!ReadWhole(path, bytes, exists))
        return false;
    if (!ParseReadFlags(bytes.data(), bytes.size(), ReadFlags().records)) {
        quillon::log_print_w(u"error: LoadReadFlags: the file is damaged. %s", path);
        ReadFlags().records.clear();
    }
    return true;
}

bool SaveReadFlags(const char16_t* path) {
    std::vector<uint8_t> bytes = SerializeReadFlags(ReadFlags().records);
    return SaveFile(path, bytes.data(), (DWORD)bytes.size(), 1) != 0;
}

bool LoadChoiceHistory(const char16_t* path) {
    std::vector<uint8_t> bytes;
    bool exists = false;
    if (!ReadWhole(path, bytes, exists))
        return false;
    if (!ParseChoiceHistory(bytes.data(), bytes.size(), ChoiceHistory().records)) {
        quillon::log_print_w(u"error: LoadChoiceHistory: the file is damaged. %s", path);
        ChoiceHistory().records.clear();
    }
    return true;
}

bool SaveChoiceHistory(const char16_t* path) {
    std::vector<uint8_t> bytes = SerializeChoiceHistory(ChoiceHistory().records);
    return SaveFile(path, bytes.data(), (DWORD)bytes.size(), 1) != 0;
}

void ClearReadFlags() {
    ReadFlagState& s = ReadFlags();
    s.records.clear();
    s.unread = false;
    s.dirty = false;
    s.lastIndex = -1;
}

void ClearChoiceHistory() {
    ChoiceHistory().records.clear();
}

bool MarkMessageRead(const char16_t* scriptPath, int32_t index) {
    ReadFlagState& s = ReadFlags();
    s.unread = false;
    if (index < 0)
        return false;
    if (!s.loaded) {
        s.records.clear();
        if (!LoadReadFlags(UserFile(900).c_str()))
            return false;
        s.loaded = true;
    }
    std::u16string name = NameOf(scriptPath);
    auto it = std::find_if(s.records.begin(), s.records.end(),
                           [&](const ReadFlagRecord& r) { return ReadFlagsSameName(r.name, name); });
    if (it == s.records.end()) {
        s.records.push_back(ReadFlagRecord{name, {}});
        it = s.records.end() - 1;
    }
    const size_t byte = (size_t)index / 8;
    if (it->bits.size() < byte + 1)
        it->bits.resize(byte + 1, 0);
    const uint8_t bit = (uint8_t)(1u << (index % 8));
    s.unread = (it->bits[byte] & bit) == 0;
    if (s.unread)
        s.dirty = true;
    it->bits[byte] |= bit;
    if (s.unread && !g_settings.msgSkipUnseen)
        skipMode = 0;
    s.lastIndex = index;
    return s.unread;
}

bool RememberChoice(const char16_t* scriptPath, int32_t choice, int32_t value) {
    if (choice < 0)
        return false;
    ChoiceHistoryState& s = ChoiceHistory();
    if (!s.loaded) {
        s.records.clear();
        if (!LoadChoiceHistory(UserFile(901).c_str()))
            return false;
        s.loaded = true;
    }
    std::u16string name = NameOf(scriptPath);
    auto it = std::find_if(s.records.begin(), s.records.end(),
                           [&](const ChoiceRecord& r) { return ReadFlagsSameName(r.name, name); });
    if (it != s.records.end() && (size_t)choice < it->lists.size()) {
        const auto& list = it->lists[(size_t)choice];
        if (std::find(list.begin(), list.end(), value) != list.end())
            return true;
    }
    if (it == s.records.end()) {
        s.records.push_back(ChoiceRecord{name, {}});
        it = s.records.end() - 1;
    }
    if (it->lists.size() < (size_t)choice + 1)
        it->lists.resize((size_t)choice + 1);
    it->lists[(size_t)choice].push_back(value);
    SaveChoiceHistory(UserFile(901).c_str());
    return true;
}

void SaveReadFlagsIfChanged() {
    ReadFlagState& s = ReadFlags();
    if (s.dirty && SaveReadFlags(UserFile(900).c_str()))
        s.dirty = false;
}

} // namespace scenario
