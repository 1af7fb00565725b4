// Saves interrupted at any moment: a child process saves, writes automatic saves and thumbnails, copies and
// exchanges slots in a loop and is killed at a random moment, a thousand times over. After every kill each
// slot file, the global save and each thumbnail is whole: an earlier or a later version, readable and
// loadable, never a torn one. Exchanges and copies killed at random moments leave, after the start-up
// recovery, the two saves they exchanged (each with its own picture or none) and the copy or the old save.
#include "data/GameDataBlob.h"
#include "data/GameState.h"
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "data/SlotFiles.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "tests/data/SaveFixtures.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace SaveCrash_heavy_test {

using namespace quillon::data;
namespace fs = std::filesystem;

namespace {

// A script host whose store holds one counter and whose script exists.
class CounterHost : public IScriptHost {
  public:
    CounterHost() { SetScriptHost(this); }
    ~CounterHost() override { SetScriptHost(nullptr); }
    bool GetVariables(VarStore& out) override {
        out = store;
        return true;
    }
    void SetVariables(VarStore s) override { store = std::move(s); }
    bool ScriptExists(const std::u16string& name) override { return name == u"main"; }
    bool ScriptStackTop(std::u16string& file, std::string& label) override {
        file = u"main";
        label = "start";
        return true;
    }
    VarStore store;
};

class SaveCrashTest : public savetest::SaveFolderTest {
  protected:
    // One step of the child's work, chosen by n.
    void Work(uint32_t n) {
        host.store["Counter"] = IScriptHost::VarCell{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)};
        set_ivalue(5, int32_t(n));
        const std::u16string title = u"T" + std::u16string(1, char16_t(u'a' + n % 26));
        switch (n % 6) {
        case 0:
        case 1:
            WriteSaveImage(title.c_str(), nullptr, false, false, 0);
            SaveGameData(save_command_base + int(n % 2) + 1, true);
            break;
        case 2:
            WriteSaveImage(title.c_str(), nullptr, true, true, 0); // an automatic save and the global save
            break;
        case 3: {
            const std::vector<uint8_t> picture = savetest::SmallBmp(4, 4, uint8_t(n));
            const int slot = int(n / 6 % 2) + 1;
            WriteThumbnailFile(SlotFilePath(slot, u".bmp"), uint32_t(slot), &title, picture.data(),
                               picture.size(), 0);
            break;
        }
        case 4:
            CopySaveSlot(2, 1);
            break;
        case 5:
            SwapSaveSlots(1, 2);
            break;
        }
    }

    // Every save and thumbnail on disk is whole.
    void ExpectWhole(int round) {
        std::vector<std::u16string> saves = {SlotFilePath(1), SlotFilePath(2),
                                             SaveFilePath(global_save_file)};
        for (int slot = first_auto_slot; slot < interrupt_slot; ++slot)
            saves.push_back(SlotFilePath(slot));
        for (const std::u16string& path : saves) {
            if (!fs::exists(HostPathFromGamePath(path)))
                continue;
            SaveImage image;
            ASSERT_TRUE(ReadSaveFile(path.c_str(), 0, image)) << "round " << round;
            EXPECT_EQ(image.header.name().substr(0, 1), u"T") << "round " << round;
            IScriptHost::VarStore variables;
            ASSERT_TRUE(ReadScriptChunk(image.data.data(), image.data.size(), variables))
                << "round " << round;
            const uint32_t blob = le_u32(image.data.data() + 8);
            EXPECT_TRUE(game_data_readable(image.data.data() + blob, image.data.size() - blob)) << round;
        }
        for (int slot : {1, 2}) {
            const fs::path picture = HostPathFromGamePath(SlotFilePath(slot, u".bmp"));
            if (!fs::exists(picture))
                continue;
            std::ifstream in(picture, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_TRUE(read_snapshot_record(bytes.data(), bytes.size(), 0)) << "round " << round;
        }
    }

    // A save titled `title` in the slot and its picture captioned with the title.
    static void Seed(int slot, const char16_t* title) {
        SaveImage image;
        image.header.set_marker(save_marker);
        image.header.set_name(title);
        ASSERT_TRUE(WriteSaveFile(SlotFilePath(slot).c_str(), image, false));
        const std::vector<uint8_t> picture = savetest::SmallBmp(4, 4, 1);
        const std::u16string caption = title;
        ASSERT_TRUE(WriteThumbnailFile(SlotFilePath(slot, u".bmp"), uint32_t(slot), &caption, picture.data(),
                                       picture.size(), 0));
    }
    // The title of the slot's save ("" for none); a picture the slot shows must be its own save's.
    static std::u16string Holds(int slot, int round) {
        SaveImage image;
        const bool saved = fs::exists(HostPathFromGamePath(SlotFilePath(slot))) &&
                           ReadSaveFile(SlotFilePath(slot).c_str(), 0, image);
        std::u16string caption;
        if (fs::exists(HostPathFromGamePath(SlotFilePath(slot, u".bmp"))) &&
            LoadSlotThumbnailPicture(slot, 0, nullptr, &caption)) {
            EXPECT_EQ(caption, saved ? image.header.name() : u"(none)")
                << "slot " << slot << ", round " << round;
        }
        return saved ? image.header.name() : u"";
    }

    CounterHost host;
};

TEST_F(SaveCrashTest, AKilledSaveNeverTearsAFile) {
    // Both normal slots hold a save and a thumbnail before the first kill.
    for (uint32_t n : {0u, 1u, 3u, 9u})
        Work(n);
    ASSERT_TRUE(fs::exists(HostPathFromGamePath(SlotFilePath(1))));
    ASSERT_TRUE(fs::exists(HostPathFromGamePath(SlotFilePath(2))));

    std::mt19937 random(12345);
    int killedWhileWorking = 0;
    for (int round = 0; round < 1000; ++round) {
        const uint32_t start = random();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            reset_slot_state_for_testing();
            for (uint32_t n = start;; ++n)
                Work(n);
        }
        usleep(useconds_t(random() % 4000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        killedWhileWorking += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 1 : 0;
        ExpectWhole(round);
        if (HasFatalFailure() || HasFailure())
            break;
    }
    EXPECT_EQ(killedWhileWorking, 1000);
}

} // namespace

TEST_F(SaveCrashTest, AKilledExchangeOrCopyKeepsEverySaveWithItsOwnPicture) {
    Seed(1, u"A");
    Seed(2, u"B");
    Seed(3, u"C");
    std::mt19937 random(54321);
    for (int round = 0; round < 400; ++round) {
        const uint32_t start = random();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            reset_slot_state_for_testing();
            for (uint32_t n = start;; ++n)
                if (n % 3 == 0)
                    CopySaveSlot(4, 3);
                else
                    SwapSaveSlots(1, 2);
        }
        usleep(useconds_t(random() % 3000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // What the next start does first.
        reset_slot_state_for_testing();
        {
            testsupport::LogCapture quiet;
            RestoreInterruptSave();
        }
        const std::set<std::u16string> exchanged = {Holds(1, round), Holds(2, round)};
        EXPECT_EQ(exchanged, (std::set<std::u16string>{u"A", u"B"})) << "round " << round;
        EXPECT_EQ(Holds(3, round), u"C") << "round " << round;
        const std::u16string four = Holds(4, round);
        EXPECT_TRUE(four.empty() || four == u"C") << "round " << round;
        for (const auto& e :
             fs::directory_iterator(fs::path(HostPathFromGamePath(SlotFilePath(0))).parent_path())) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name.rfind("save112", 0) != 0 && name.find(".copying") == std::string::npos)
                << name << " left after round " << round;
        }
        if (HasFailure())
            break;
    }
}

} // namespace SaveCrash_heavy_test
