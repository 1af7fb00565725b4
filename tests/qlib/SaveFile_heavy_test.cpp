// A save killed at any moment leaves the target with either its old or its new content, never a mix.
#include "qlib/SaveFile.h"

#include "qlib/log.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace SaveFile_heavy_test {

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SaveFileHeavy, KillingTheSaverAThousandTimesNeverLeavesAMixedFile) {
    quillon::LOG::SetLogFileNameForTesting(u"");
    testsupport::TempDir dir;
    const std::string first(96000, 'A'), second(64000, 'B'), initial = "initial content";
    dir.write("save/slot.dat", initial);
    const std::u16string target = GamePathFromHostPath((dir.path() / "save/slot.dat").string());

    uint32_t x = 88172645u;
    int seen[3] = {0, 0, 0};
    for (int round = 0; round < 1000; ++round) {
        // The child reports its first finished save, so the kill always lands among saves in progress,
        // however loaded the machine is.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            for (unsigned i = 0;; ++i) {
                const std::string& data = (i & 1) ? second : first;
                SaveFile(target.c_str(), data.data(), (DWORD)data.size(), (BYTE)(i % 8 == 0));
                if (i == 0) {
                    const char one = 1;
                    (void)!write(ready[1], &one, 1);
                    close(ready[1]);
                }
            }
        }
        close(ready[1]);
        char one = 0;
        ASSERT_EQ(read(ready[0], &one, 1), 1);
        close(ready[0]);
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        usleep(x % 2000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string now = slurp(dir.path() / "save/slot.dat");
        const int which = now == initial ? 0 : now == first ? 1 : now == second ? 2 : -1;
        ASSERT_NE(which, -1) << "round " << round << ": " << now.size() << " bytes of mixed content";
        ++seen[which];
        // Temporary files of killed saves stay behind; clear them so the folder does not grow.
        for (auto& e : fs::directory_iterator(dir.path() / "save"))
            if (e.path().filename().string().rfind("ZQV", 0) == 0)
                fs::remove(e.path());
    }
    EXPECT_EQ(seen[0], 0) << "every round killed the saver after its first save had replaced the file";
}

} // namespace

} // namespace SaveFile_heavy_test
