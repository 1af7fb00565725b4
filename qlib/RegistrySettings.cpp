// Settings helpers over the registry calls.
#include "qlib/RegistrySettings.h"

#include "qlib/log.h"

#include "platform/win32/debug.h"
#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"

#include <mutex>
#include <vector>
#include <string>

namespace {

const char16_t kCompany[] = u"Orvendale";
const char16_t kProductKey[] = u"velmorra_2_trial";

struct Reports {
    std::mutex mutex;
    bool started = false;
    std::vector<std::string> held;
};

Reports& reports() {
    static Reports* r = new Reports(); // settings are written by static destructors too
    return *r;
}

// Reports of the settings store go to the program's log, once there is one; until then they wait (and show
// on the debugger output, in case the log never starts).
void ensure_log_sink() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::SetRegistryLogSink([](const char* line) {
            Reports& r = reports();
            {
                std::lock_guard<std::mutex> lock(r.mutex);
                if (!r.started) {
                    r.held.emplace_back(line);
                    OutputDebugStringW((Utf8ToUtf16(line) + u"\r\n").c_str());
                    return;
                }
            }
            quillon::log_print_u8("%s", line);
        });
    });
}

std::u16string key_path(const WCHAR* section) {
    ensure_log_sink();
    std::u16string path = std::u16string(u"Software\\") + kCompany + u"\\" + kProductKey;
    if (section && section[0])
        path += std::u16string(u"\\") + section;
    return path;
}

size_t units(const WCHAR* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace

int RegValueExists(const WCHAR* section, const WCHAR* name) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

int RegReadValue(const WCHAR* section, const WCHAR* name, void* buffer, DWORD bufferSize, DWORD* outSize) {
    if (outSize)
        *outSize = 0;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return 0;
    }
    if (bufferSize != 0 && bufferSize < size)
        size = bufferSize; // the query below then refuses the larger value
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, (LPBYTE)buffer, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return 0;
    if (outSize)
        *outSize = size;
    return 1;
}

int RegWriteValue(const WCHAR* section, const WCHAR* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_path(section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 0;
    const LSTATUS status = RegSetValueExW(key, name, 0, type, (const BYTE*)data, size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

int RegWriteSizedValue(const WCHAR* section, const WCHAR* name, DWORD type, const void* data, DWORD size) {
    if (size == 0 && data) {
        switch (type) {
        case REG_DWORD:
        case REG_DWORD_BIG_ENDIAN:
            size = 4;
            break;
        case REG_QWORD:
            size = 8;
            break;
        case REG_SZ:
        case REG_EXPAND_SZ:
            size = (DWORD)((units((const WCHAR*)data) + 1) * sizeof(WCHAR));
            break;
        case REG_MULTI_SZ: {
            // Strings one after another, closed by an empty one.
            const WCHAR* p = (const WCHAR*)data;
            while (*p)
                p += units(p) + 1;
            size = (DWORD)((p - (const WCHAR*)data + 1) * sizeof(WCHAR));
            break;
        }
        default:
            break;
        }
    }
    return RegWriteValue(section, name, type, data, size);
}

int RegWriteDword(DWORD value, const WCHAR* section, const WCHAR* name) {
    const BYTE bytes[4] = {(BYTE)value, (BYTE)(value >> 8), (BYTE)(value >> 16), (BYTE)(value >> 24)};
    return RegWriteValue(section, name, REG_DWORD, bytes, 4);
}

int RegWriteDwordIfChanged(DWORD value, DWORD def, const WCHAR* section, const WCHAR* name) {
    if (value == def && !RegValueExists(section, name))
        return -1;
    return RegWriteDword(value, section, name);
}

int RegEraseValue(const WCHAR* section, const WCHAR* name) {
    HKEY key;
    const LSTATUS open = RegOpenKeyExW(HKEY_CURRENT_USER, key_path(section).c_str(), 0, KEY_ALL_ACCESS, &key);
    if (open != ERROR_SUCCESS)
        return open == ERROR_FILE_NOT_FOUND ? 1 : 0;
    const LSTATUS status = RegDeleteValueW(key, name);
    RegCloseKey(key);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? 1 : 0;
}

namespace {
struct KeyCustomWords {
    std::mutex mutex;
    DWORD words[12] = {};
    bool loaded = false;
};
KeyCustomWords& key_custom_words() {
    static KeyCustomWords* k = new KeyCustomWords();
    return *k;
}
} // namespace

DWORD GetKeyCustom(int index) {
    static const DWORD kDefaults[12] = {0x404, 0x2070, 0, 0, 0, 0x10000, 0x404, 0x2080, 0, 0, 0, 0x10000};
    if (index < 0 || index >= 12)
        return 0;
    KeyCustomWords& k = key_custom_words();
    std::lock_guard<std::mutex> lock(k.mutex);
    if (!k.loaded) {
        BYTE bytes[48] = {};
        DWORD size = 0;
        if (!RegReadValue(u"custom", u"KeyCustom", bytes, sizeof bytes, &size))
            return kDefaults[index];
        for (int i = 0; i < 12; ++i)
            k.words[i] = (DWORD)bytes[i * 4] | (DWORD)bytes[i * 4 + 1] << 8 | (DWORD)bytes[i * 4 + 2] << 16 |
                         (DWORD)bytes[i * 4 + 3] << 24;
        k.loaded = true;
    }
    return k.words[index];
}

void StartSettingsReports() {
    ensure_log_sink();
    std::vector<std::string> held;
    {
        Reports& r = reports();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.started = true;
        held.swap(r.held);
    }
    for (const std::string& line : held)
        quillon::log_print_u8("%s", line.c_str());
}

void ResetSettingsForTesting() {
    {
        Reports& r = reports();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.started = false;
        r.held.clear();
    }
    {
        KeyCustomWords& k = key_custom_words();
        std::lock_guard<std::mutex> lock(k.mutex);
        k.loaded = false;
    }
    platform::ResetRegistryForTesting();
}

std::u16string GetSettingsFolder() {
    return GamePathFromHostPath(SettingsFolder()) + u"\\" + kCompany + u"\\" + kProductKey;
}
