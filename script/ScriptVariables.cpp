// The two named variable stores of the scripts and the "SCR " chunk that carries the first one in saves.
#include "platform/win32/byteorder.h"
#include "qlib/log.h"
#include "script/LuaScript.h"

#include <cstring>

ScriptVariableStore ScriptVariables;
ScriptVariableStore ScriptGlobalVariables;

double ScriptWord::real() const {
    uint64_t bits = (uint64_t)(uint32_t)first | ((uint64_t)(uint32_t)second << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ScriptWord ScriptWord::FromReal(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return ScriptWord{(int32_t)(uint32_t)bits, (int32_t)(uint32_t)(bits >> 32)};
}

int32_t Script::GetWord(const char* name) {
    auto it = ScriptVariables.find(name ? name : "");
    return it == ScriptVariables.end() ? 0 : it->second.first;
}

double Script::GetWordReal(const char* name) {
    auto it = ScriptVariables.find(name ? name : "");
    return it == ScriptVariables.end() ? 0.0 : it->second.real();
}

ScriptWord Script::GetWordPair(const char* name) {
    auto it = ScriptVariables.find(name ? name : "");
    return it == ScriptVariables.end() ? ScriptWord{} : it->second;
}

void Script::SetWord(const char* name, int32_t value) {
    ScriptVariables[name ? name : ""] = ScriptWord{value, 0};
}

ScriptWord& Script::GetVarSlot(const char* name) {
    return ScriptVariables[name ? name : ""];
}

namespace {
constexpr BYTE kTag[4] = {'S', 'C', 'R', ' '};
constexpr size_t kHeader = 12;
} // namespace

bool Script::ReadWordChunk(ScriptVariableStore& store, const BYTE* chunk, size_t size) {
    store.clear();
    if (!chunk || size < kHeader || std::memcmp(chunk, kTag, 4) != 0) {
        quillon::log_print("error: ReadWordChunk: the chunk has no \"SCR \" tag.");
        return false;
    }
    uint32_t total = le_u32(chunk + 8);
    if (total < kHeader || total > size) {
        quillon::log_print("error: ReadWordChunk: chunk size %u outside 12 to %u.", total, (unsigned)size);
        return false;
    }
    size_t at = kHeader;
    while (at < total) {
        const BYTE* name = chunk + at;
        const void* end = std::memchr(name, 0, total - at);
        size_t length = end ? (size_t)((const BYTE*)end - name) : total - at;
        if (!end || at + length + 1 + 8 > total) {
            quillon::log_print("error: ReadWordChunk: the variable at offset %u runs past the chunk.",
                               (unsigned)at);
            store.clear();
            return false;
        }
        const BYTE* value = name + length + 1;
        store.emplace(std::string((const char*)name, length),
                      ScriptWord{(int32_t)le_u32(value), (int32_t)le_u32(value + 4)});
        at += length + 1 + 8;
    }
    return true;
}

std::vector<BYTE> Script::WriteWordChunk(const ScriptVariableStore& store) {
    std::vector<BYTE> out(kTag, kTag + 4);
    append_le_u32(out, 1);
    append_le_u32(out, 0);
    for (const auto& [name, word] : store) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        append_le_u32(out, (uint32_t)word.first);
        append_le_u32(out, (uint32_t)word.second);
    }
    put_le_u32(out.data() + 8, (uint32_t)out.size());
    return out;
}
