// The registry over the settings file: key existence, typed values, buffer rules, the file and its damage.
#include "platform/win32/registry.h"

#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace registry_test {

namespace fs = std::filesystem;

namespace {

const char16_t* kProduct = u"Software\\Orvendale\\velmorra_2_trial";
const char16_t* kMain = u"Software\\Orvendale\\velmorra_2_trial\\main";

std::vector<std::string>* g_reports = nullptr;
void collect(const char* line) {
    if (g_reports)
        g_reports->push_back(line);
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class RegistryTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    std::vector<std::string> reports;
    fs::path file = dir.path() / "Orvendale" / "velmorra_2_trial" / "settings.ini";

    void SetUp() override {
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        platform::ResetRegistryForTesting();
        g_reports = &reports;
        platform::SetRegistryLogSink(&collect);
    }
    void TearDown() override {
        platform::SetRegistryLogSink(nullptr);
        g_reports = nullptr;
        platform::ResetRegistryForTesting();
    }

    HKEY create(const char16_t* path, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_WRITE | KEY_READ, nullptr, &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }
    LSTATUS set(const char16_t* path, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
        HKEY key = create(path);
        const LSTATUS status = RegSetValueExW(key, name, 0, type, data.data(), (DWORD)data.size());
        RegCloseKey(key);
        return status;
    }
    // Reads a value through a fresh key handle; returns the status.
    LSTATUS get(const char16_t* path, const char16_t* name, std::vector<BYTE>& out, DWORD* type = nullptr) {
        HKEY key = nullptr;
        LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
        if (status != ERROR_SUCCESS)
            return status;
        DWORD size = (DWORD)out.size();
        status = RegQueryValueExW(key, name, nullptr, type, out.data(), &size);
        if (status == ERROR_SUCCESS)
            out.resize(size);
        RegCloseKey(key);
        return status;
    }
};

std::vector<BYTE> dword(uint32_t v) {
    return {(BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16), (BYTE)(v >> 24)};
}

std::vector<BYTE> pattern(size_t n) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (BYTE)(i * 7 + 3);
    return v;
}

std::vector<BYTE> wide_bytes(const std::u16string& s, bool terminator = true) {
    std::vector<BYTE> v;
    for (char16_t c : s) {
        v.push_back((BYTE)c);
        v.push_back((BYTE)(c >> 8));
    }
    if (terminator) {
        v.push_back(0);
        v.push_back(0);
    }
    return v;
}

} // namespace

TEST_F(RegistryTest, WithoutASettingsFileNoKeyExistsUntilOneIsCreated) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProduct, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kMain, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(file));

    DWORD disposition = 0;
    key = create(kMain, &disposition);
    EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(read_text(file).find("[main]\n"), std::string::npos);

    key = create(kMain, &disposition);
    EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    for (const char16_t* path : {kProduct, kMain}) {
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvendale\\velmorra_2_trial\\voice", 0, KEY_READ, &key),
        ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, TypedValuesOfEverySizeSurviveTheFile) {
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    const std::vector<Case> cases = {
        {u"Volume", REG_DWORD, dword(0xFFFFFFFFu)},
        {u"Zero", REG_DWORD, dword(0)},
        {u"KeyCustom", REG_BINARY, pattern(48)},
        {u"WindowRect", REG_BINARY, pattern(16)},
        {u"WndColorHSV", REG_BINARY, pattern(16)},
        {u"PadIdentity", REG_BINARY, pattern(4)},
        {u"MessageFont", REG_BINARY, pattern(92)},
        {u"UserAccount", REG_BINARY, pattern(0x8400)},
        {u"Empty", REG_BINARY, {}},
        {u"Speaker", REG_SZ, wide_bytes(u"Ærin \u3042\\n=[x]\nline2")},
        {u"Unterminated", REG_SZ, wide_bytes(u"abc", false)},
        {u"ShortDword", REG_DWORD, {1, 2}},
        {u"Big", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x80}},
    };
    for (const Case& c : cases)
        ASSERT_EQ(set(kMain, c.name, c.type, c.data), ERROR_SUCCESS) << (int)c.type;
    const std::string text = read_text(file);
    EXPECT_NE(text.find("Volume=dword:4294967295\n"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("PadIdentity=binary:030a1118\n"), std::string::npos);

    platform::ResetRegistryForTesting(); // read everything back from the file
    for (const Case& c : cases) {
        std::vector<BYTE> out(0x10000);
        DWORD type = 0;
        ASSERT_EQ(get(kMain, c.name, out, &type), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(out, c.data) << (int)c.type;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndMayHoldAnyCharacter) {
    const char16_t* names[] = {u"=start", u"[bracket", u";semi", u"a=b\\c", u"@", u"名前", u"trailing "};
    uint32_t n = 1;
    for (const char16_t* name : names)
        ASSERT_EQ(set(kMain, name, REG_DWORD, dword(n++)), ERROR_SUCCESS);
    ASSERT_EQ(set(kMain, nullptr, REG_DWORD, dword(99)), ERROR_SUCCESS); // the key's unnamed value
    platform::ResetRegistryForTesting();
    n = 1;
    for (const char16_t* name : names) {
        std::vector<BYTE> out(4);
        ASSERT_EQ(get(kMain, name, out), ERROR_SUCCESS);
        EXPECT_EQ(out, dword(n++));
    }
    std::vector<BYTE> out(4);
    ASSERT_EQ(get(kMain, u"", out), ERROR_SUCCESS);
    EXPECT_EQ(out, dword(99));
    ASSERT_EQ(get(u"SOFTWARE\\orvendale\\VELMORRA_2_TRIAL\\Main", u"A=B\\C", out), ERROR_SUCCESS);
    EXPECT_EQ(out, dword(4));
}

TEST_F(RegistryTest, QueryRulesForSizesTooSmallBuffersAndMissingValues) {
    ASSERT_EQ(set(kMain, u"Eight", REG_BINARY, pattern(8)), ERROR_SUCCESS);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kMain, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Eight", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, (DWORD)REG_BINARY);

    BYTE small[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, u"Eight", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(small[0], 0xAA);

    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, small, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(small[0], 0xAA);
    EXPECT_EQ(RegQueryValueExW(key, u"Eight", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);

    // A key opened for reading cannot change values.
    const std::vector<BYTE> v = dword(1);
    EXPECT_EQ(RegSetValueExW(key, u"New", 0, REG_DWORD, v.data(), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(key, u"Eight"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, DeletingValuesAndUnknownKeys) {
    ASSERT_EQ(set(kMain, u"Gone", REG_DWORD, dword(5)), ERROR_SUCCESS);
    HKEY key = create(kMain);
    EXPECT_EQ(RegDeleteValueW(key, u"GONE"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"Gone"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    platform::ResetRegistryForTesting();
    std::vector<BYTE> out(4);
    EXPECT_EQ(get(kMain, u"Gone", out), ERROR_FILE_NOT_FOUND);

    // Only product keys of the current user are stored.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\X\\Y", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\..\\Y", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, KeysOpenRelativeToAnOpenKey) {
    HKEY product = create(kProduct);
    HKEY main = nullptr;
    ASSERT_EQ(RegCreateKeyExW(product, u"main", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &main, nullptr),
              ERROR_SUCCESS);
    const std::vector<BYTE> v = dword(7);
    ASSERT_EQ(RegSetValueExW(main, u"Relative", 0, REG_DWORD, v.data(), 4), ERROR_SUCCESS);
    RegCloseKey(main);
    RegCloseKey(product);
    std::vector<BYTE> out(4);
    ASSERT_EQ(get(kMain, u"Relative", out), ERROR_SUCCESS);
    EXPECT_EQ(out, v);
}

TEST_F(RegistryTest, DamagedFileIsKeptAsideAndDefaultsAreUsed) {
    const std::string damaged = "[main]\nVolume=dword:12\nthis line is not a setting\n";
    dir.write("Orvendale/velmorra_2_trial/settings.ini", damaged);
    std::vector<BYTE> out(4);
    HKEY key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kMain, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("damaged"), std::string::npos);
    EXPECT_NE(reports[0].find("line 3"), std::string::npos);
    EXPECT_EQ(read_text(file.string() + ".bad"), damaged);
    EXPECT_FALSE(fs::exists(file));

    ASSERT_EQ(set(kMain, u"Volume", REG_DWORD, dword(3)), ERROR_SUCCESS);
    platform::ResetRegistryForTesting();
    ASSERT_EQ(get(kMain, u"Volume", out), ERROR_SUCCESS);
    EXPECT_EQ(out, dword(3));
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(RegistryTest, EveryDamagedFileIsKeptAsideUnderItsOwnName) {
    const std::string texts[] = {"[main\n", "A=dword:-1\n", "A\n"};
    for (const std::string& text : texts) {
        platform::ResetRegistryForTesting();
        dir.write("Orvendale/velmorra_2_trial/settings.ini", text);
        HKEY key;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProduct, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(read_text(file.string() + ".bad"), texts[0]);
    EXPECT_EQ(read_text(file.string() + ".bad.2"), texts[1]);
    EXPECT_EQ(read_text(file.string() + ".bad.3"), texts[2]);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[1].find("kept as " + file.string() + ".bad.2"), std::string::npos) << reports[1];
}

// A folder the settings cannot be written to (here a file stands where the folder should be, which holds even
// for root): the change fails and is undone, and the trouble is reported once until a write works again.
TEST_F(RegistryTest, FailingWritesAreReportedOnceUntilTheyWorkAgain) {
    const fs::path folder = dir.path() / "Orvendale" / "velmorra_2_trial";
    auto block = [&] {
        fs::remove_all(folder);
        dir.write("Orvendale/velmorra_2_trial", "not a folder");
    };
    auto unblock = [&] {
        fs::remove(folder);
        fs::create_directories(folder);
    };
    ASSERT_EQ(set(kMain, u"A", REG_DWORD, dword(1)), ERROR_SUCCESS);
    block();
    EXPECT_NE(set(kMain, u"B", REG_DWORD, dword(2)), ERROR_SUCCESS);
    EXPECT_NE(set(kMain, u"C", REG_DWORD, dword(3)), ERROR_SUCCESS);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("cannot be written"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find(file.string()), std::string::npos) << reports[0];
    std::vector<BYTE> out(4);
    EXPECT_EQ(get(kMain, u"B", out), ERROR_FILE_NOT_FOUND) << "the failed change was undone";

    unblock();
    ASSERT_EQ(set(kMain, u"D", REG_DWORD, dword(4)), ERROR_SUCCESS);
    EXPECT_EQ(reports.size(), 1u);
    block();
    EXPECT_NE(set(kMain, u"E", REG_DWORD, dword(5)), ERROR_SUCCESS);
    EXPECT_EQ(reports.size(), 2u) << "failing again after a write that worked is reported again";
}

TEST_F(RegistryTest, EachKindOfDamageIsDetected) {
    const char* damaged[] = {
        "[main\nA=dword:1\n", "A=dword:4294967296\n", "A=dword:-1\n",
        "A=binary:abc\n",     "A=binary:zz\n",        "A=text:1\n",
        "A=sz:bad\\\n",       "A=sz:\xC3\x28\n",      "[]\n",
        "=dword:1\n",         "A=hex(x):00\n",        "A\n",
    };
    for (const char* text : damaged) {
        reports.clear();
        platform::ResetRegistryForTesting();
        dir.write("Orvendale/velmorra_2_trial/settings.ini", text);
        HKEY key;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProduct, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
            << text;
        EXPECT_EQ(reports.size(), 1u) << text;
    }
    // Comments, blank lines, CR LF line ends and a UTF-8 byte-order mark are fine.
    reports.clear();
    platform::ResetRegistryForTesting();
    dir.write("Orvendale/velmorra_2_trial/settings.ini",
              "\xEF\xBB\xBF; note\r\n\r\n# other\r\n[main]\r\nA=dword:1\r\n");
    std::vector<BYTE> out(4);
    ASSERT_EQ(get(kMain, u"A", out), ERROR_SUCCESS);
    EXPECT_EQ(out, dword(1));
    EXPECT_TRUE(reports.empty());
}

TEST_F(RegistryTest, UnchangedValueIsNotRewritten) {
    ASSERT_EQ(set(kMain, u"Same", REG_DWORD, dword(1)), ERROR_SUCCESS);
    const auto stamp = fs::last_write_time(file);
    fs::last_write_time(file, stamp - std::chrono::hours(1));
    ASSERT_EQ(set(kMain, u"Same", REG_DWORD, dword(1)), ERROR_SUCCESS);
    EXPECT_EQ(fs::last_write_time(file), stamp - std::chrono::hours(1));
    ASSERT_EQ(set(kMain, u"Same", REG_DWORD, dword(2)), ERROR_SUCCESS);
    EXPECT_NE(fs::last_write_time(file), stamp - std::chrono::hours(1));
}

// A reader that keeps what it read trusts the change serial: every change of the store moves it on; reads,
// rewrites of an unchanged value and opening an existing key do not.
TEST_F(RegistryTest, TheChangeSerialMovesWithEveryChangeAndOnlyThen) {
    std::vector<BYTE> out(4);
    const struct {
        const char* what;
        std::function<void()> act;
        bool moves;
    } steps[] = {
        {"a read of a missing key", [&] { EXPECT_EQ(get(kMain, u"Level", out), ERROR_FILE_NOT_FOUND); }, false},
        {"a key created", [&] { RegCloseKey(create(kMain)); }, true},
        {"an existing key opened for writing", [&] { RegCloseKey(create(kMain)); }, false},
        {"a value set", [&] { EXPECT_EQ(set(kMain, u"Level", REG_DWORD, dword(1)), ERROR_SUCCESS); }, true},
        {"the value read", [&] { EXPECT_EQ(get(kMain, u"Level", out), ERROR_SUCCESS); }, false},
        {"the same value set", [&] { EXPECT_EQ(set(kMain, u"Level", REG_DWORD, dword(1)), ERROR_SUCCESS); },
         false},
        {"another value set", [&] { EXPECT_EQ(set(kMain, u"Level", REG_DWORD, dword(2)), ERROR_SUCCESS); }, true},
        {"the value deleted",
         [&] {
             HKEY key = create(kMain);
             EXPECT_EQ(RegDeleteValueW(key, u"Level"), ERROR_SUCCESS);
             RegCloseKey(key);
         },
         true},
        {"the files forgotten", [] { platform::ResetRegistryForTesting(); }, true},
    };
    for (const auto& step : steps) {
        const uint64_t before = platform::RegistryChangeSerial();
        step.act();
        EXPECT_EQ(platform::RegistryChangeSerial() != before, step.moves) << step.what;
        EXPECT_NE(platform::RegistryChangeSerial(), 0u) << step.what;
    }
}

TEST_F(RegistryTest, WriteThatCannotBeSavedFailsAndChangesNothing) {
    ASSERT_EQ(set(kMain, u"Kept", REG_DWORD, dword(1)), ERROR_SUCCESS);
    HKEY key = create(kMain);
    // Put a plain file where the settings folder must be: every write now fails, for root too.
    const fs::path folder = file.parent_path();
    const fs::path aside = dir.path() / "aside";
    fs::rename(folder, aside);
    dir.write("Orvendale/velmorra_2_trial", "not a folder");
    const std::vector<BYTE> v = dword(2);
    EXPECT_NE(RegSetValueExW(key, u"Kept", 0, REG_DWORD, v.data(), 4), ERROR_SUCCESS);
    EXPECT_NE(RegSetValueExW(key, u"New", 0, REG_DWORD, v.data(), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    std::vector<BYTE> out(4);
    ASSERT_EQ(get(kMain, u"Kept", out), ERROR_SUCCESS);
    EXPECT_EQ(out, dword(1));
    EXPECT_EQ(get(kMain, u"New", out), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, NoTemporaryFilesAreLeftBehind) {
    for (uint32_t i = 0; i < 20; ++i)
        ASSERT_EQ(set(kMain, u"Counter", REG_DWORD, dword(i)), ERROR_SUCCESS);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        ++files;
        EXPECT_EQ(entry.path().filename(), "settings.ini");
    }
    EXPECT_EQ(files, 1);
}

} // namespace registry_test
