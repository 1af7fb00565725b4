// Save images and slots: header and chunk bytes, round trips through a fake script host, refused saves,
// memory variables, the automatic rotation and the interrupt save.
#include "app/ScriptHost.h"
#include "data/GameState.h"
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "platform/win32/byteorder.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/SaveFile.h"
#include "qlib/Zip.h"
#include "tests/data/SaveFixtures.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace SaveImage_test {

using namespace quillon::data;
namespace fs = std::filesystem;

namespace {

IScriptHost::VarCell cell(uint64_t v) {
    IScriptHost::VarCell c{};
    for (int k = 0; k < 8; ++k)
        c[size_t(k)] = uint8_t(v >> (8 * k));
    return c;
}

class FakeHost : public IScriptHost {
  public:
    FakeHost() { SetScriptHost(this); }
    ~FakeHost() override { SetScriptHost(nullptr); }
    bool GetVariables(VarStore& out) override {
        out = store;
        return true;
    }
    void SetVariables(VarStore s) override { store = std::move(s); }
    void WriteSlotThumbnail(int slot) override { thumbnails_written.push_back(slot); }
    void QueueSlotThumbnail(int slot) override { thumbnails_queued.push_back(slot); }
    std::vector<std::string> MemoryVariableNames() override { return memory; }
    bool ScriptStackTop(std::u16string& file, std::string& label) override {
        file = top_file;
        label = top_label;
        return !top_file.empty();
    }
    bool ScriptExists(const std::u16string& name) override {
        return name == u"main" || name == u"\u3042" || name == u"_global";
    }
    bool LabelExists(const std::u16string&, const std::string& label) override { return label != "gone"; }
    void ShutdownGame() override { ++shutdowns; }
    bool RestartScript(const std::u16string& path, const std::string& label) override {
        started = path + u"|" + std::u16string(label.begin(), label.end());
        return true;
    }
    void CallFunction(const std::string& name) override { called.push_back(name); }
    uint32_t ResumeStepCount() override { return 7; }
    std::vector<VarCell> ResumeRecords() override { return records; }
    void Resume(uint32_t steps, const std::vector<VarCell>& r) override {
        resumed_steps = steps;
        resumed = r;
    }
    VarStore store;
    std::vector<std::string> memory;
    std::u16string top_file = u"main";
    std::string top_label = "start";
    int shutdowns = 0;
    std::u16string started;
    std::vector<std::string> called;
    std::vector<VarCell> records, resumed;
    uint32_t resumed_steps = 0;
    std::vector<int> thumbnails_written, thumbnails_queued;
};

class SaveTest : public savetest::SaveFolderTest {
  protected:
    // A save of the current state in a slot (no check of the slot cache).
    void save(int slot, const char16_t* title = u"Title") {
        ASSERT_EQ(WriteSaveImage(title, "here", false, false, 0), 0);
        ASSERT_EQ(SaveGameData(save_command_base + slot, true), 0);
    }
    // Writes a crafted image into a slot file.
    void write_raw(int slot, const SaveImage& image) {
        std::u16string path = SlotFilePath(slot);
        ASSERT_TRUE(WriteSaveFile(path.c_str(), image, false));
    }
    static void set_time(int slot, int seconds) {
        fs::last_write_time(file(slot), fs::file_time_type(std::chrono::seconds(1700000000 + seconds)));
    }
    FakeHost host;
};

} // namespace

TEST_F(SaveTest, ChunkAndHeaderBytes) {
    std::vector<uint8_t> data;
    AppendScriptChunk(data, {{"A", cell(1)}, {"B", cell(2)}});
    const uint8_t expected[32] = {'S', 'C', 'R', ' ', 1, 0, 0,   0, 32, 0, 0, 0, 'A', 0, 1, 0,
                                  0,   0,   0,   0,   0, 0, 'B', 0, 2,  0, 0, 0, 0,   0, 0, 0};
    ASSERT_EQ(data.size(), 32u);
    EXPECT_EQ(std::memcmp(data.data(), expected, 32), 0);
    IScriptHost::VarStore back;
    ASSERT_TRUE(ReadScriptChunk(data.data(), data.size(), back));
    EXPECT_EQ(back.at("B"), cell(2));

    SaveHeader h;
    h.set_marker(save_marker);
    h.set_name(u"Title");
    h.set_filename("main");
    h.set_label("start");
    EXPECT_EQ(le_u32(h.bytes.data()), 272u);
    EXPECT_EQ(le_u32(h.bytes.data() + 4), 6u);
    EXPECT_EQ(le_u16(h.bytes.data() + 80), u'T');
    EXPECT_EQ(std::memcmp(h.bytes.data() + 208, "main", 5), 0);
    EXPECT_EQ(std::memcmp(h.bytes.data() + 240, "start", 6), 0);
    // A name cut at 31 bytes keeps whole UTF-8 sequences.
    h.set_filename(std::string(30, 'x') + "\xE3\x81\x82");
    EXPECT_EQ(h.filename(), std::string(30, 'x'));

    std::vector<uint8_t> bytes(h.bytes.begin(), h.bytes.end());
    EXPECT_TRUE(ReadSaveHeader(nullptr, bytes.data(), 272, 0));
    EXPECT_FALSE(ReadSaveHeader(nullptr, bytes.data(), 271, 0));
    put_le_u32(bytes.data() + 4, 7);
    EXPECT_FALSE(ReadSaveHeader(nullptr, bytes.data(), 8, 0));
    EXPECT_FALSE(ReadSaveHeader(nullptr, bytes.data(), 272, 0));
}

TEST_F(SaveTest, VersionFiveHeadersMoveTheirFields) {
    std::vector<uint8_t> v5(208, 0);
    put_le_u32(v5.data(), 500);
    put_le_u32(v5.data() + 4, 5);
    put_le_u32(v5.data() + 8, save_marker);
    std::memcpy(v5.data() + 16, "velmorra_2", 10);
    std::memcpy(v5.data() + 80, "\x82\xA0!", 3); // code page 932
    std::memcpy(v5.data() + 144, "main", 4);
    std::memcpy(v5.data() + 176, "resume", 6);
    SaveHeader h;
    EXPECT_EQ(ReadSaveHeader(&h, v5.data(), v5.size(), 932), 208u);
    EXPECT_EQ(h.version(), 6u);
    EXPECT_EQ(h.size(), 500u);
    EXPECT_EQ(h.name(), u"\u3042!");
    EXPECT_EQ(h.filename(), "main");
    EXPECT_EQ(h.label(), "resume");
    EXPECT_EQ(h.product_name(), "velmorra_2");
    EXPECT_FALSE(ReadSaveHeader(&h, v5.data(), 207, 932));
}

TEST_F(SaveTest, SaveAndLoadRoundTrip) {
    host.store = {{"A", cell(1)}, {"B", cell(2)}};
    host.records = {cell(0x1111), cell(0x2222)};
    set_ivalue(5, 42);
    save(5);
    EXPECT_TRUE(fs::exists(file(5)));
    EXPECT_TRUE(slot_cache_entry(5).valid);
    EXPECT_EQ(slot_cache_entry(5).header.name(), u"Title");
    // An occupied normal slot needs force.
    EXPECT_EQ(SaveGameData(save_command_base + 5, false), 5);
    EXPECT_EQ(SaveGameData(save_command_base + 5, true), 0);
    EXPECT_EQ(SaveGameData(12345, true), 4);

    host.store.clear();
    set_ivalue(5, 0);
    EXPECT_EQ(LoadGameData(load_command_base + 5), 0);
    EXPECT_EQ(host.shutdowns, 1);
    EXPECT_EQ(host.store.at("B"), cell(2));
    EXPECT_EQ(ivalue_at(5), 42);
    EXPECT_EQ(host.started, u"main|here");
    EXPECT_EQ(host.called, std::vector<std::string>{"load_init"});
    EXPECT_EQ(host.resumed_steps, 7u);
    EXPECT_EQ(host.resumed, host.records);
    EXPECT_EQ(last_loaded_slot(), 5);
    testsupport::LogCapture quiet; // the missing file is reported
    EXPECT_EQ(LoadGameData(load_command_base + 6), 1);
    EXPECT_EQ(LoadGameData(99), 4);
}

TEST_F(SaveTest, TitlesAndRebuilds) {
    host.store = {{"A", cell(1)}};
    ASSERT_EQ(WriteSaveImage(u"First", nullptr, false, false, 0), 0);
    EXPECT_EQ(main_save_image().header.label(), "start");
    host.top_label = "later";
    ASSERT_EQ(WriteSaveImage(u"*", nullptr, false, false, 0), 0);
    EXPECT_EQ(main_save_image().header.name(), u"First");
    EXPECT_EQ(main_save_image().header.label(), "later");
    // No name: header and chunk kept, only the game data rebuilt.
    host.store = {{"Z", cell(9)}};
    const uint32_t chunk = main_save_image().chunks[0].second;
    ASSERT_EQ(WriteSaveImage(nullptr, nullptr, false, false, 0), 0);
    EXPECT_EQ(main_save_image().chunks.size(), 2u);
    EXPECT_EQ(main_save_image().chunks[0].second, chunk);
    EXPECT_EQ(main_save_image().data[12], 'A');
}

TEST_F(SaveTest, AnEmptyImageLoadsAndRunsItsInit) {
    SaveImage image;
    image.header.set_marker(save_marker);
    image.header.set_filename("main");
    write_raw(3, image);
    set_ivalue(5, 9);
    EXPECT_EQ(LoadGameData(load_command_base + 3), 0);
    EXPECT_EQ(ivalue_at(5), 9);
    EXPECT_EQ(host.called, std::vector<std::string>{"load_init"});
}

TEST_F(SaveTest, CraftedSavesAreRefusedBeforeShutdown) {
    save(1);
    SaveImage good;
    ASSERT_TRUE(ReadSaveFile(SlotFilePath(1).c_str(), 0, good));
    struct case_t {
        const char* what;
        std::function<void(SaveImage&)> damage;
    } cases[] = {
        {"climbing name", [](SaveImage& i) { i.header.set_filename("..\\x"); }},
        {"absolute name", [](SaveImage& i) { i.header.set_filename("/etc/x"); }},
        {"drive name", [](SaveImage& i) { i.header.set_filename("c:x"); }},
        {"unknown script", [](SaveImage& i) { i.header.set_filename("other"); }},
        {"unterminated label", [](SaveImage& i) { std::memset(i.header.bytes.data() + 240, 'a', 32); }},
        {"chunk past data", [](SaveImage& i) { put_le_u32(i.data.data() + 8, uint32_t(i.data.size() + 1)); }},
        {"short chunk", [](SaveImage& i) { put_le_u32(i.data.data() + 8, 11); }},
        {"not a chunk", [](SaveImage& i) { i.data[0] = 'X'; }},
        {"unterminated name",
         [](SaveImage& i) {
             i.data.resize(16);
             std::memcpy(i.data.data() + 12, "ABCD", 4);
             put_le_u32(i.data.data() + 8, 16);
         }},
        {"cut cell",
         [](SaveImage& i) {
             i.data.resize(16);
             std::memcpy(i.data.data() + 12, "AB\0\1", 4);
             put_le_u32(i.data.data() + 8, 16);
         }},
        {"blob not an object",
         [](SaveImage& i) {
             i.data.resize(le_u32(i.data.data() + 8));
             i.data.push_back(0x04);
         }},
        {"huge resume count", [](SaveImage& i) { put_le_u32(i.resume.data() + 8, 0xFFFFFFFF); }},
    };
    for (const case_t& c : cases) {
        SaveImage bad = good;
        c.damage(bad);
        write_raw(2, bad);
        testsupport::LogCapture quiet;
        EXPECT_EQ(LoadGameData(load_command_base + 2), 3) << c.what;
        EXPECT_EQ(host.shutdowns, 0) << c.what;
    }
}

TEST_F(SaveTest, SavesThatCannotResumeAreRefusedBeforeShutdownWithALineNamingTheFile) {
    save(1);
    SaveImage good;
    ASSERT_TRUE(ReadSaveFile(SlotFilePath(1).c_str(), 0, good));
    struct case_t {
        const char* what;
        std::function<void(SaveImage&)> damage;
        const char* line;
    } cases[] = {
        {"missing label", [](SaveImage& i) { i.header.set_label("gone"); },
         "its label does not exist in its script"},
        {"global script", [](SaveImage& i) { i.header.set_filename("_global"); },
         "it names the global script"},
        {"global script, other case", [](SaveImage& i) { i.header.set_filename("_GLOBAL"); },
         "it names the global script"},
        {"unknown script", [](SaveImage& i) { i.header.set_filename("other"); }, "its script does not exist"},
        {"no script", [](SaveImage& i) { i.header.set_filename(""); }, "it names no script"},
        {"not a chunk", [](SaveImage& i) { i.data[0] = 'X'; }, "its script variables are damaged"},
    };
    const std::string name = native(SlotFilePath(2)).filename().string();
    for (const case_t& c : cases) {
        SaveImage bad = good;
        c.damage(bad);
        write_raw(2, bad);
        testsupport::LogCapture log;
        EXPECT_EQ(LoadGameData(load_command_base + 2), 3) << c.what;
        EXPECT_EQ(host.shutdowns, 0) << c.what;
        EXPECT_TRUE(log.contains(name + " is refused: " + c.line)) << c.what << "\n" << log.text();
    }
    // A file that is not there or does not unpack is refused with its name too.
    testsupport::LogCapture log;
    EXPECT_EQ(LoadGameData(load_command_base + 7), 1);
    EXPECT_TRUE(log.contains("save008.dat is refused: the file does not exist")) << log.text();
    fs::create_directories(file(9).parent_path());
    std::ofstream(file(9), std::ios::binary) << "ZF not a save at all";
    EXPECT_EQ(LoadGameData(load_command_base + 9), 1);
    EXPECT_TRUE(log.contains("save010.dat is refused: the file does not unpack")) << log.text();
}

TEST_F(SaveTest, NamesThatDoNotFitTheHeaderAreNeverSaved) {
    save(1);
    const SaveImage before = main_save_image();
    const std::string long_name(32, 'n');
    struct case_t {
        std::u16string top_file;
        const char* label;
        const char* line;
    } cases[] = {
        {u"main", "a_label_of_exactly_thirty_two_b", nullptr}, // 31 bytes fit
        {u"main", "a_label_of_exactly_thirty_two_by",
         "the label \"a_label_of_exactly_thirty_two_by\" is longer"},
        {std::u16string(32, u'n'), nullptr, "the script name \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\" is longer"},
        {std::u16string(11, u'\u3042'), nullptr, "is longer than 31 bytes"}, // 33 bytes of UTF-8
    };
    for (const case_t& c : cases) {
        host.top_file = c.top_file;
        main_save_image() = before;
        testsupport::LogCapture log;
        const int result = WriteSaveImage(u"Long", c.label, true, true, 0);
        if (!c.line) {
            EXPECT_EQ(result, 0) << c.label;
            EXPECT_EQ(main_save_image().header.label(), c.label);
            continue;
        }
        EXPECT_EQ(result, 3) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        EXPECT_TRUE(log.contains("no save is made")) << log.text();
        EXPECT_EQ(main_save_image().header.bytes, before.header.bytes) << "the image is left as it was";
    }
}

TEST_F(SaveTest, LengthWordsLoadAsTheFormatSaysWithALineNamingTheFile) {
    host.store = {{"A", cell(1)}};
    set_ivalue(5, 42);
    save(1);
    // The raw content of the slot file, with its length words rewritten.
    DWORD packed_size = 0;
    const std::u16string path = SlotFilePath(1);
    BYTE* packed = LoadFile(path.c_str(), &packed_size);
    ASSERT_NE(packed, nullptr);
    DWORD raw_size = 0;
    BYTE* raw = ZipToByte(packed, packed_size, &raw_size);
    LocalFree(packed);
    ASSERT_NE(raw, nullptr);
    const std::vector<uint8_t> content(raw, raw + raw_size);
    LocalFree(raw);
    struct case_t {
        uint32_t data_length;
        const char* line;
    } cases[] = {
        {0, "the length word of its data section is 0"},
        {0xFFFFFFF0u, "the length word of its data section claims 4294967280 bytes"},
    };
    for (const case_t& c : cases) {
        std::vector<uint8_t> crafted = content;
        put_le_u32(crafted.data() + save_header_size, c.data_length);
        ASSERT_TRUE(SaveZippedFile(SlotFilePath(2).c_str(), crafted.data(), DWORD(crafted.size()), 0));
        host.store = {{"Z", cell(9)}};
        set_ivalue(5, 7);
        host.called.clear();
        testsupport::LogCapture log;
        // The data section is empty: the running game's variables and game data stay, and loading goes on.
        EXPECT_EQ(LoadGameData(load_command_base + 2), 0) << c.line;
        EXPECT_EQ(host.store.count("Z"), 1u);
        EXPECT_EQ(ivalue_at(5), 7);
        EXPECT_EQ(host.called, std::vector<std::string>{"load_init"});
        EXPECT_TRUE(log.contains("save003.dat: " + std::string(c.line))) << log.text();
        EXPECT_TRUE(log.contains("save003.dat holds no data")) << log.text();
    }
}

TEST_F(SaveTest, TheSlotScanReadsHeadersAndSaysWhyAFileShowsAsEmpty) {
    // A save large enough that its packed stream runs over several reads.
    for (int k = 0; k < 20000; ++k)
        host.store["V" + std::to_string(k)] = cell(uint64_t(k) * 2654435761u);
    save(1, u"Big");
    const uintmax_t whole = fs::file_size(file(1));
    ASSERT_GT(whole, 16384u);
    // The same save with the end of its stream damaged, and one cut in half.
    fs::copy_file(file(1), file(2));
    {
        std::fstream damage(file(2), std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(std::streamoff(whole - 64));
        damage.write(std::string(48, '\xA5').data(), 48);
    }
    fs::copy_file(file(1), file(8));
    fs::resize_file(file(8), whole / 2);
    // A header at the start of a file larger than any save, the rest of it never written.
    fs::copy_file(file(1), file(3));
    fs::resize_file(file(3), uintmax_t(600) << 20);
    fs::create_directories(file(4)); // a folder in the slot's place
    std::ofstream(file(5), std::ios::binary).close();
    SaveImage wrong_marker;
    write_raw(6, wrong_marker);
    SaveImage wrong_version;
    wrong_version.header.set_marker(save_marker);
    put_le_u32(wrong_version.header.bytes.data() + 4, 7);
    write_raw(7, wrong_version);

    testsupport::LogCapture log;
    LoadSlotCache(true);
    for (int slot : {1, 2}) {
        EXPECT_TRUE(slot_cache_entry(slot).valid) << "the header alone is read: " << slot;
        EXPECT_EQ(slot_cache_entry(slot).header.name(), u"Big");
    }
    struct case_t {
        int slot;
        const char* why;
    } cases[] = {
        {3, "the file is larger than any save"},
        {4, "the file cannot be read"},
        {5, "the file is too short"},
        {6, "the header's marker is not a save's"},
        {7, "the content has no header of a known version"},
        {8, "the file's sizes cannot be"},
    };
    for (const case_t& c : cases) {
        EXPECT_FALSE(slot_cache_entry(c.slot).valid) << c.slot;
        const std::string name = file(c.slot).filename().string();
        EXPECT_TRUE(log.contains(name + " shows as an empty slot: " + c.why)) << name << "\n" << log.text();
    }
    EXPECT_FALSE(log.contains("save010.dat shows")) << "a missing file is simply empty";
    // The damaged save is refused when it is loaded, before anything is shut down.
    EXPECT_EQ(LoadGameData(load_command_base + 2), 1);
    EXPECT_EQ(host.shutdowns, 0);
    EXPECT_TRUE(log.contains("save003.dat is refused: the file does not unpack")) << log.text();
}

TEST_F(SaveTest, MemoryVariablesLiveInTheGlobalSave) {
    host.store = {{"A", cell(1)}, {"M", cell(5)}};
    host.memory = {"M", "N"};
    save(first_auto_slot); // an automatic save also writes the global save
    const std::u16string global = SaveFilePath(global_save_file);
    SaveImage before;
    ASSERT_TRUE(ReadSaveFile(global.c_str(), 0, before));
    const uint32_t chunk = le_u32(before.data.data() + 8);

    host.store["N"] = cell(8);
    host.store["M"] = cell(6);
    ASSERT_TRUE(StoreMemoryVariables(nullptr));
    SaveImage after;
    ASSERT_TRUE(ReadSaveFile(global.c_str(), 0, after));
    EXPECT_EQ(le_u32(after.data.data() + 8), chunk + 1 + 9);
    EXPECT_EQ(after.data.size(), before.data.size() + 10);
    const std::string empty;
    EXPECT_FALSE(StoreMemoryVariables(&empty));

    host.store = {};
    ASSERT_TRUE(LoadMemoryVariables());
    EXPECT_EQ(host.store.at("M"), cell(6));
    EXPECT_EQ(host.store.at("N"), cell(8));
    EXPECT_EQ(host.store.count("A"), 0u);
}

TEST_F(SaveTest, AutomaticRotation) {
    FindCurrentAutoSlot();
    EXPECT_EQ(current_auto_slot(), 109);
    EXPECT_EQ(next_auto_slot(), 100);

    for (int slot : {108, 109, 100, 101})
        save(slot);
    set_time(108, 50);
    set_time(109, 50);
    set_time(100, 50);
    set_time(101, 10);
    LoadSlotCache(true);
    FindCurrentAutoSlot();
    EXPECT_EQ(current_auto_slot(), 100);
    EXPECT_EQ(next_auto_slot(), 101);

    fs::remove(file(100));
    fs::remove(file(101));
    fs::remove(file(108));
    fs::remove(file(109));
    save(103);
    LoadSlotCache(true);
    FindCurrentAutoSlot();
    EXPECT_EQ(current_auto_slot(), 103);
    EXPECT_EQ(FindNewestSlot(100, 110), 103);
    EXPECT_EQ(FindNewestSlot(0, 100), -1);

    // Within a second of loading the current automatic slot, it is saved over again.
    ASSERT_EQ(LoadGameData(load_command_base + 103), 0);
    EXPECT_EQ(next_auto_slot(), 103);
}

TEST_F(SaveTest, ThumbnailsComeFromTheSnapshotNowOrQueuedForAnAutomaticSave) {
    // A stale picture of the automatic slot goes at once; the player draws the new one later.
    fs::create_directories(file(100).parent_path());
    std::ofstream(file(100, u".bmp")) << "old";
    save(3);
    ASSERT_EQ(WriteSaveImage(u"Auto", nullptr, true, true, 0), 0);
    ASSERT_EQ(WriteSaveImage(u"Break", nullptr, true, true, 1), 0);
    EXPECT_EQ(host.thumbnails_written, (std::vector<int>{3, 110}));
    EXPECT_EQ(host.thumbnails_queued, std::vector<int>{100});
    EXPECT_FALSE(fs::exists(file(100, u".bmp")));
    EXPECT_TRUE(DeleteSlotThumbnail(100)) << "a missing picture counts as deleted";
}

TEST_F(SaveTest, AFailedWriteKeepsTheSlotAsItWas) {
    fs::create_directories(file(4)); // the slot's file cannot be written
    testsupport::LogCapture log;
    ASSERT_EQ(WriteSaveImage(u"T", nullptr, false, false, 0), 0);
    EXPECT_EQ(SaveGameData(save_command_base + 4, true), 2);
    fs::create_directories(file(105));
    EXPECT_EQ(SaveGameData(save_command_base + 105, true), 2);
    LoadSlotCache(false);
    EXPECT_FALSE(slot_cache_entry(105).valid);
    EXPECT_NE(log.text().find("Auto game data(106) save error."), std::string::npos);
}

TEST_F(SaveTest, TheInterruptSaveIsUsedOnceAndComesBackAtStart) {
    ASSERT_EQ(WriteSaveImage(u"Break", nullptr, true, true, 1), 0);
    EXPECT_TRUE(fs::exists(file(interrupt_slot)));
    EXPECT_EQ(LoadGameData(load_command_base + interrupt_slot), 0);
    EXPECT_FALSE(fs::exists(file(interrupt_slot)));
    std::u16string consumed = SaveFilePath(consumed_interrupt_file);
    EXPECT_TRUE(fs::exists(native(consumed)));

    fs::create_directories(file(interrupt_slot).parent_path());
    { std::ofstream(file(interrupt_slot, u".bmp")) << "x"; }
    EXPECT_TRUE(RestoreInterruptSave());
    EXPECT_TRUE(fs::exists(file(interrupt_slot)));
    EXPECT_FALSE(fs::exists(native(consumed)));
    EXPECT_FALSE(fs::exists(file(interrupt_slot, u".bmp")));
    EXPECT_TRUE(slot_cache_entry(interrupt_slot).valid);
}

} // namespace SaveImage_test
