// The efftest program under Xvfb on the demo game folder: started with an effect id and a picture to take, it
// comes up on the demo field with its character, plays the effect at the character and writes the picture
// after a fixed number of fixed steps; the thunder ball (id 36) shows as bright pixels around the character
// that the same frame without the effect lacks, and the log reports no missing character.
#include "platform/d3dx9/PictureCodec.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
};

class EffTestProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        program = bin / "efftest";
        game = bin.parent_path() / "game";
        ASSERT_TRUE(fs::exists(program)) << program;
        ASSERT_TRUE(fs::exists(game)) << game;
        testsupport::UseProgramHome(home.path(), game);
    }

    // Runs the program with the arguments; its exit status, or -1 when it had to be stopped.
    int Run(const std::vector<std::string>& arguments) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t child = fork();
        if (child < 0)
            return -1;
        if (child == 0) {
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int status = 0;
        pid_t ended = 0;
        while (std::chrono::steady_clock::now() < deadline && (ended = waitpid(child, &status, WNOHANG)) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static bool Read(const fs::path& file, Picture* out) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        d3dxpic::Picture pic;
        std::string error;
        if (bytes.empty() || !d3dxpic::DecodePicture(bytes.data(), bytes.size(), &pic, &error))
            return false;
        out->width = pic.width;
        out->height = pic.height;
        out->argb.resize(size_t(pic.width) * pic.height);
        return d3dxpic::ReadArgb(pic.format, pic.Level(0, 0),
                                 d3dxpic::RowPitch(*d3dxpic::FindPixelFormat(pic.format), pic.width),
                                 pic.width, pic.height, out->argb.data());
    }

    std::string Log() const {
        return testsupport::ReadLogInFolder(testsupport::ProgramDataFolder(home.path()));
    }

    testsupport::TempDir home;
    fs::path program, game;
};

TEST_F(EffTestProgramTest, ThunderBallPlaysAtTheCharacter) {
    const fs::path withEffect = home.path() / "thunder.png", plain = home.path() / "plain.png";
    const std::vector<std::string> common = {"--step", "0.0166667", "--frames", "30"};
    std::vector<std::string> args = {"--id", "36", "--shot", withEffect.string()};
    args.insert(args.end(), common.begin(), common.end());
    ASSERT_EQ(Run(args), 0) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("efftest: effect 36"), std::string::npos) << log;
    EXPECT_EQ(log.find("is not 3d-data"), std::string::npos) << log;

    args = {"--shot", plain.string()};
    args.insert(args.end(), common.begin(), common.end());
    ASSERT_EQ(Run(args), 0) << Log();

    Picture a, b;
    ASSERT_TRUE(Read(withEffect, &a));
    ASSERT_TRUE(Read(plain, &b));
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        fs::copy_file(withEffect, keep, fs::copy_options::overwrite_existing);

    // The field is lit: the plain frame is not black around its middle.
    const auto brightness = [](uint32_t c) {
        return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
    };
    long lit = 0, sparks = 0;
    const uint32_t x0 = a.width / 4, x1 = a.width * 3 / 4, y0 = a.height / 4, y1 = a.height * 7 / 8;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const size_t i = size_t(y) * a.width + x;
            lit += brightness(b.argb[i]) > 60;
            sparks += brightness(a.argb[i]) > brightness(b.argb[i]) + 150;
        }
    EXPECT_GT(lit, long((x1 - x0) * (y1 - y0) / 2)) << "the field is not lit";
    EXPECT_GT(sparks, 20) << "no thunder ball near the character";
}

TEST_F(EffTestProgramTest, ABadArgumentIsRefusedWithTheUsage) {
    EXPECT_EQ(Run({"--id", "0"}), 2);
    EXPECT_EQ(Run({"--help"}), 0);
}

} // namespace
