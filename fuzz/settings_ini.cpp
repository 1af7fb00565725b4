// Fuzzes the settings file: any bytes as settings.ini are read (or set aside as damaged) without a crash, and
// what was read survives a rewrite unchanged.
#include "platform/windows.h"
#include "platform/win32/registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char16_t* kMain = u"Software\\Orvendale\\velmorra_2_trial\\main";

// Reads a value of the main key; empty with type REG_NONE when absent.
std::vector<BYTE> read_value(const char16_t* name, DWORD* type) {
    *type = REG_NONE;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kMain, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD size = 0;
    std::vector<BYTE> data;
    if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        if (RegQueryValueExW(key, name, nullptr, type, data.data(), &size) != ERROR_SUCCESS)
            std::abort();
    }
    RegCloseKey(key);
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = [] {
        fs::path root = fs::temp_directory_path() / "velmorra-fuzz-settings";
        fs::create_directories(root / "Orvendale" / "velmorra_2_trial");
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        platform::SetRegistryLogSink([](const char*) {});
        platform::SetRegistryDurableWritesForTesting(false);
        return root / "Orvendale" / "velmorra_2_trial";
    }();
    {
        std::ofstream out(folder / "settings.ini", std::ios::binary | std::ios::trunc);
        out.write((const char*)data, (std::streamsize)size);
    }
    platform::ResetRegistryForTesting();
    const char16_t* names[] = {u"A", u"Volume", u"KeyCustom", u""};
    std::vector<std::vector<BYTE>> before;
    std::vector<DWORD> types;
    for (const char16_t* name : names) {
        DWORD type;
        before.push_back(read_value(name, &type));
        types.push_back(type);
    }
    // A write rewrites the whole file; reading it again must give back every value unchanged.
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kMain, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        const BYTE marker[4] = {1, 2, 3, 4};
        RegSetValueExW(key, u"FuzzMarker", 0, REG_BINARY, marker, 4);
        RegCloseKey(key);
        platform::ResetRegistryForTesting();
        for (size_t i = 0; i < before.size(); ++i) {
            DWORD type;
            if (read_value(names[i], &type) != before[i] || type != types[i])
                std::abort();
        }
    }
    std::error_code ec;
    fs::remove(folder / "settings.ini.bad", ec);
    return 0;
}
