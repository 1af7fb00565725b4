// Slot exchanges, copies and saves stopped before each of their file operations in turn, as a killed program
// stops: after the start-up recovery the slots hold the saves they held or were meant to hold, each with its
// own picture or none, and no work file is left behind.
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "data/SlotFiles.h"
#include "platform/win32/files.h"
#include "tests/data/SaveFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace SlotRecovery_test {

using namespace quillon::data;
namespace fs = std::filesystem;

namespace {

// Ends the process before its n-th file operation that changes something.
struct StopBefore : win32::FileOperationHook {
    int left = 0;
    DWORD before(win32::FileOp op, LPCWSTR) override {
        switch (op) {
        case win32::FileOp::ReadFile:
        case win32::FileOp::GetFileAttributes:
        case win32::FileOp::FindFirstFile:
            return 0;
        default:
            if (--left == 0)
                _exit(0);
            return 0;
        }
    }
};

// The scenario player's part of a save: the thumbnail of the save just written, captioned with its title.
class PictureHost : public IScriptHost {
  public:
    PictureHost() { SetScriptHost(this); }
    ~PictureHost() override { SetScriptHost(nullptr); }
    bool GetVariables(VarStore& out) override {
        out.clear();
        return true;
    }
    void WriteSlotThumbnail(int slot) override {
        const std::vector<uint8_t> picture = savetest::SmallBmp(2, 2, 1);
        const std::u16string caption = main_save_image().header.name();
        WriteThumbnailFile(SlotFilePath(slot, u".bmp"), uint32_t(slot), &caption, picture.data(),
                           picture.size(), 0);
    }
};

class SlotRecoveryTest : public savetest::SaveFolderTest {
  protected:
    void TearDown() override {
        win32::SetFileOperationHook(nullptr);
        SaveFolderTest::TearDown();
    }
    void seed(int slot, const char16_t* title) {
        SaveImage image;
        image.header.set_marker(save_marker);
        image.header.set_name(title);
        ASSERT_TRUE(WriteSaveFile(SlotFilePath(slot).c_str(), image, false));
        const std::vector<uint8_t> picture = savetest::SmallBmp(2, 2, 1);
        const std::u16string caption = title;
        ASSERT_TRUE(WriteThumbnailFile(SlotFilePath(slot, u".bmp"), uint32_t(slot), &caption, picture.data(),
                                       picture.size(), 0));
    }
    // The slot's save title ("" for none); its picture must be its own save's or missing.
    std::u16string holds(int slot) {
        SaveImage image;
        const bool saved = fs::exists(file(slot)) && ReadSaveFile(SlotFilePath(slot).c_str(), 0, image);
        std::u16string caption;
        if (fs::exists(file(slot, u".bmp")) && LoadSlotThumbnailPicture(slot, 0, nullptr, &caption)) {
            EXPECT_EQ(caption, saved ? image.header.name() : u"(no save)") << "the picture of slot " << slot;
        }
        return saved ? image.header.name() : u"";
    }
    bool work_files_left() {
        for (const auto& e : fs::directory_iterator(file(0).parent_path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("save112", 0) == 0 || name.find(".copying") != std::string::npos ||
                name.find(".old") != std::string::npos)
                return true;
        }
        return false;
    }
    // Runs the work in a child stopped before its n-th changing file operation, for n = 1, 2, ... until the
    // work runs to its end; after each stop the start-up recovery runs and `check` looks at the slots.
    void StopAtEveryStep(const std::function<void()>& prepare, const std::function<void()>& work,
                         const std::function<void(int step)>& check) {
        for (int step = 1;; ++step) {
            prepare();
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                static StopBefore stop;
                stop.left = step;
                win32::SetFileOperationHook(&stop);
                work();
                _exit(1);
            }
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << step;
            reset_slot_state_for_testing();
            {
                testsupport::LogCapture quiet;
                RestoreInterruptSave();
            }
            check(step);
            EXPECT_FALSE(work_files_left()) << "step " << step;
            if (HasFailure() || WEXITSTATUS(status) == 1)
                return;
        }
    }
};

} // namespace

TEST_F(SlotRecoveryTest, AnExchangeStoppedAnywhereLeavesBothSavesInTheirSlotsOrExchanged) {
    std::set<bool> outcomes;
    StopAtEveryStep(
        [&] {
            fs::remove_all(file(0).parent_path());
            seed(1, u"A");
            seed(2, u"B");
            reset_slot_state_for_testing();
            LoadSlotCache(true);
        },
        [] { SwapSaveSlots(1, 2); },
        [&](int step) {
            const std::u16string one = holds(1), two = holds(2);
            const bool swapped = one == u"B";
            EXPECT_TRUE((one == u"A" && two == u"B") || (one == u"B" && two == u"A")) << "step " << step;
            outcomes.insert(swapped);
        });
    EXPECT_EQ(outcomes.size(), 2u) << "stopped early the slots stay, stopped late the exchange is finished";
}

TEST_F(SlotRecoveryTest, AnExchangeWithAnEmptySlotStoppedAnywhereMovesTheSaveOrLeavesIt) {
    StopAtEveryStep(
        [&] {
            fs::remove_all(file(0).parent_path());
            seed(3, u"C");
            reset_slot_state_for_testing();
            LoadSlotCache(true);
        },
        [] { SwapSaveSlots(3, 4); },
        [&](int step) {
            const std::u16string three = holds(3), four = holds(4);
            EXPECT_TRUE((three == u"C" && four.empty()) || (three.empty() && four == u"C"))
                << "step " << step;
        });
}

TEST_F(SlotRecoveryTest, ACopyStoppedAnywhereLeavesTheOldSaveOrTheCopy) {
    StopAtEveryStep(
        [&] {
            fs::remove_all(file(0).parent_path());
            seed(1, u"Source");
            seed(2, u"Old");
            reset_slot_state_for_testing();
            LoadSlotCache(true);
        },
        [] { CopySaveSlot(2, 1); },
        [&](int step) {
            EXPECT_EQ(holds(1), u"Source") << "step " << step;
            const std::u16string two = holds(2);
            EXPECT_TRUE(two == u"Old" || two == u"Source") << "step " << step;
        });
}

TEST_F(SlotRecoveryTest, ASaveStoppedAnywhereNeverShowsAnotherSavesPicture) {
    PictureHost host;
    StopAtEveryStep(
        [&] {
            fs::remove_all(file(0).parent_path());
            seed(5, u"Before");
            reset_slot_state_for_testing();
            LoadSlotCache(true);
        },
        [] {
            WriteSaveImage(u"After", "top", false, false, 0);
            SaveGameData(save_command_base + 5, true);
        },
        [&](int step) {
            const std::u16string five = holds(5);
            EXPECT_TRUE(five == u"Before" || five == u"After") << "step " << step;
        });
}

TEST_F(SlotRecoveryTest, StartUpFinishesAJournalledExchangeAndClearsLeftovers) {
    seed(1, u"A");
    seed(2, u"B");
    // An exchange that had written slot 1 and stopped: both slots hold B, A lives in the work files.
    fs::copy_file(file(2), file(112, u".a.body.bak"));
    fs::copy_file(file(1), file(112, u".b.body.bak"));
    fs::copy_file(file(2, u".bmp"), file(112, u".a.snap.bak"));
    fs::copy_file(file(1, u".bmp"), file(112, u".b.snap.bak"));
    ASSERT_TRUE(CopyFileRetry(SlotFilePath(112, u".a.snap.wrk"), SlotFilePath(112, u".a.snap.bak")));
    ASSERT_TRUE(RetagThumbnail(SlotFilePath(112, u".a.snap.wrk"), 1, 2));
    ASSERT_TRUE(CopyFileRetry(SlotFilePath(112, u".b.snap.wrk"), SlotFilePath(112, u".b.snap.bak")));
    ASSERT_TRUE(RetagThumbnail(SlotFilePath(112, u".b.snap.wrk"), 2, 1));
    const uint8_t journal[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    std::ofstream(file(112, u".swap"), std::ios::binary).write((const char*)journal, 8);
    fs::copy_file(file(2), file(1), fs::copy_options::overwrite_existing);
    // Leftovers of other stops.
    std::ofstream(file(7, u".dat.copying")) << "half";
    std::ofstream(file(7, u".bmp.old")) << "aside";

    testsupport::LogCapture log;
    RestoreInterruptSave();
    EXPECT_EQ(holds(1), u"B");
    EXPECT_EQ(holds(2), u"A");
    EXPECT_TRUE(slot_cache_entry(2).valid);
    EXPECT_EQ(slot_cache_entry(2).header.name(), u"A");
    EXPECT_FALSE(work_files_left());
    EXPECT_TRUE(log.contains("finishing the exchange of slots 1 and 2")) << log.text();
}

} // namespace SlotRecovery_test
