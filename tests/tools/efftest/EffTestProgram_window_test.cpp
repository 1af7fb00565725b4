// The efftest program under Xvfb on the demo game folder: started with an effect id and a picture to take, it
// comes up on the demo field with its character, plays the effect at the character and writes the picture
// after a fixed number of fixed steps; the thunder ball (id 36) shows as bright pixels around the character
// that the same frame without the effect lacks, and the log reports no missing character; catalog effects of
// other kinds change the frame around the character against one that plays an effect showing nothing. Where
// no display answers, only a headless run goes on.
#include "platform/d3dx9/PictureCodec.h"
#include "tests/support/platform/ChildProgram.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace EffTestProgram_window_test {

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
        deadline = std::chrono::steady_clock::now() + kPatience;
    }

    // Runs the program with the arguments; its exit status, or -1 when it had to be stopped. The bench draws
    // on the CPU, so on a loaded machine one long shot can take minutes: the runs of a test share one limit
    // that only stops a program that runs on, kept under the test runner's own.
    int Run(const std::vector<std::string>& arguments) {
        testsupport::ChildProgram child(program, arguments);
        int status = 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!child.started() || !child.WaitForEnd(std::max(left, std::chrono::milliseconds(0)), &status))
            return -1;
        return testsupport::ChildProgram::ExitCode(status);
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

    static int Brightness(uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }

    // The middle of the frame, around the character (the header line above it is left out).
    template <class F> static long CountMiddle(const Picture& a, F&& counts) {
        long n = 0;
        const uint32_t x0 = a.width / 4, x1 = a.width * 3 / 4, y0 = a.height / 4, y1 = a.height * 7 / 8;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                n += counts(size_t(y) * a.width + x);
        return n;
    }
    static long MiddleArea(const Picture& a) {
        return CountMiddle(a, [](size_t) { return true; });
    }
    static long LitCount(const Picture& a) {
        return CountMiddle(a, [&](size_t i) { return Brightness(a.argb[i]) > 60; });
    }
    // Pixels of a brighter than those of b by more than delta.
    static long Brighter(const Picture& a, const Picture& b, int delta) {
        return CountMiddle(a,
                           [&](size_t i) { return Brightness(a.argb[i]) > Brightness(b.argb[i]) + delta; });
    }
    // Pixels whose colour differs by more than delta over the three channels.
    static long Changed(const Picture& a, const Picture& b, int delta) {
        return CountMiddle(a, [&](size_t i) {
            int d = 0;
            for (int shift : {0, 8, 16})
                d += std::abs(int((a.argb[i] >> shift) & 0xFF) - int((b.argb[i] >> shift) & 0xFF));
            return d > delta;
        });
    }

    // The whole test's patience with the programs it runs: below the test runner's 600 s.
    static constexpr std::chrono::seconds kPatience{540};
    testsupport::TempDir home;
    fs::path program, game;
    std::chrono::steady_clock::time_point deadline;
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

    EXPECT_GT(LitCount(b), long(MiddleArea(b) / 2)) << "the field is not lit";
    EXPECT_GT(Brighter(a, b, 150), 20) << "no thunder ball near the character";
}

// Catalog effects of several kinds show around the character: the damage number rises as four digits, the
// spider web spreads on the ground at its feet, the glowing arrow flies in, the lime bomb's ring gathers, the
// fireball flies in, the sword pillar's funnels and flame smoke rise, the poison cloud puffs round it, the
// curse rain's drops slant down and the burning spears rise behind it.
TEST_F(EffTestProgramTest, CatalogEffectsShowAtTheCharacter) {
    struct Case {
        std::vector<std::string> arguments;
        int delta;    // how much a pixel must change to count
        long changed; // pixels that must change at least
    };
    const Case cases[] = {
        {{"--id", "706", "--value", "1234"}, 150, 1000},
        {{"--id", "480"}, 80, 500},
        {{"--id", "68", "--value", "1.0"}, 150, 1000},
        {{"--id", "211"}, 150, 1000},
        {{"--id", "674", "--value", "1.0", "--variant", "7"}, 150, 1000},
        {{"--id", "640"}, 80, 1000},
        {{"--id", "197"}, 80, 300},
        {{"--id", "34"}, 60, 200},
        {{"--id", "422"}, 40, 1000},
        {{"--id", "439"}, 40, 2000},
    };
    const std::vector<std::string> common = {"--step", "0.0166667", "--frames", "20"};
    const fs::path plainShot = home.path() / "plain.png";
    // The baseline plays a damage number of a kind that shows nothing, so the bench and camera are the same.
    std::vector<std::string> args = {"--id", "706", "--variant", "5", "--shot", plainShot.string()};
    args.insert(args.end(), common.begin(), common.end());
    ASSERT_EQ(Run(args), 0) << Log();
    Picture plain;
    ASSERT_TRUE(Read(plainShot, &plain));
    for (const Case& c : cases) {
        const std::string& id = c.arguments[1];
        const fs::path shot = home.path() / ("effect" + id + ".png");
        args = c.arguments;
        args.insert(args.end(), {"--shot", shot.string()});
        args.insert(args.end(), common.begin(), common.end());
        ASSERT_EQ(Run(args), 0) << Log();
        EXPECT_NE(Log().find("efftest: effect " + id), std::string::npos) << id;
        Picture a;
        ASSERT_TRUE(Read(shot, &a)) << id;
        ASSERT_EQ(a.width, plain.width);
        ASSERT_EQ(a.height, plain.height);
        EXPECT_GT(Changed(a, plain, c.delta), c.changed) << "effect " << id << " does not show";
    }
}

TEST_F(EffTestProgramTest, ABadArgumentIsRefusedWithTheUsage) {
    EXPECT_EQ(Run({"--id", "0"}), 2);
    EXPECT_EQ(Run({"--help"}), 0);
}

// Environment variables put back as they were when it goes.
class SavedVariables {
  public:
    explicit SavedVariables(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~SavedVariables() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Where no display answers, the bench would run on unseen on one of SDL's drivers that draw nowhere: it ends at
// once with a failure and says why, whatever driver is asked for; only --headless runs without a display.
TEST_F(EffTestProgramTest, WithoutADisplayOnlyAHeadlessRunGoesOn) {
    struct Case {
        const char* name;
        const char* videoDriver; // SDL_VIDEODRIVER; null to leave the choice to SDL
        bool headless;
    } cases[] = {
        {"driver left to SDL", nullptr, false},
        {"x11 asked for", "x11", false},
        {"headless", nullptr, true},
    };
    const SavedVariables saved({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.videoDriver)
            setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        const fs::path output = home.path() / "output.txt", shot = home.path() / "headless.png";
        std::vector<std::string> args = {"--shot", shot.string(), "--frames", "1"};
        if (c.headless)
            args.push_back("--headless");
        testsupport::ChildProgram child(program, args, output);
        ASSERT_TRUE(child.started());
        int status = 0;
        // The end comes within moments; the limit only stops a program that runs on.
        ASSERT_TRUE(child.WaitForEnd(std::chrono::seconds(120), &status)) << "the bench ran on without a display";
        std::ifstream in(output);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool refused = text.find("efftest: no display to show the effects on") != std::string::npos;
        EXPECT_EQ(testsupport::ChildProgram::ExitCode(status), c.headless ? 0 : 1) << text;
        EXPECT_EQ(refused, !c.headless) << text;
        EXPECT_EQ(fs::exists(shot), c.headless);
    }
}

} // namespace

namespace {

// The iceberg three seconds in: its grown ice cluster, a field model the field pass draws, stands beside the
// character amid its rings.
TEST_F(EffTestProgramTest, TheIcebergStandsBesideTheCharacterAtThreeSeconds) {
    const std::vector<std::string> common = {"--step", "0.0166667", "--after", "3.0"};
    const fs::path plainShot = home.path() / "plain425.png", iceShot = home.path() / "effect425.png";
    std::vector<std::string> args = {"--id", "706", "--variant", "5", "--shot", plainShot.string()};
    args.insert(args.end(), common.begin(), common.end());
    ASSERT_EQ(Run(args), 0) << Log();
    args = {"--id", "425", "--shot", iceShot.string()};
    args.insert(args.end(), common.begin(), common.end());
    ASSERT_EQ(Run(args), 0) << Log();
    EXPECT_NE(Log().find("efftest: effect 425"), std::string::npos);
    Picture plain, ice;
    ASSERT_TRUE(Read(plainShot, &plain));
    ASSERT_TRUE(Read(iceShot, &ice));
    ASSERT_EQ(ice.width, plain.width);
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        fs::copy_file(iceShot, keep, fs::copy_options::overwrite_existing);
    EXPECT_GT(Changed(ice, plain, 60), 2000) << "no ice beside the character";
}

} // namespace

namespace {

// Short hits, the status mark of id 584 and the tempest's field fade: each shows against a bench that plays
// an effect showing nothing.
class EffTestShotsTest : public EffTestProgramTest {
  protected:
    // The picture of a run with the arguments and the fixed step.
    Picture Shot(const std::string& name, std::vector<std::string> arguments) {
        const fs::path file = home.path() / (name + ".png");
        arguments.insert(arguments.end(), {"--shot", file.string(), "--step", "0.0166667"});
        Picture picture;
        EXPECT_EQ(Run(arguments), 0) << Log();
        EXPECT_TRUE(Read(file, &picture)) << name;
        return picture;
    }
    static long Total(const Picture& a) {
        long sum = 0;
        CountMiddle(a, [&](size_t i) {
            sum += Brightness(a.argb[i]);
            return false;
        });
        return sum;
    }
};

// Hits that last a few tenths of a second: with the default delay the picture is their last frame, not the
// empty field after them.
TEST_F(EffTestShotsTest, ShortHitsShowWithTheDefaultDelay) {
    const Picture plain = Shot("plain", {"--id", "706", "--variant", "5"});
    for (const char* id : {"160", "330"}) {
        const Picture hit = Shot(std::string("hit") + id, {"--id", id});
        ASSERT_EQ(hit.argb.size(), plain.argb.size());
        EXPECT_GT(Changed(hit, plain, 40), 300) << "effect " << id << " does not show";
        EXPECT_NE(Log().find("the picture is their last frame"), std::string::npos) << Log();
    }
}

// Id 584's two marks smoke round the character, black and purple.
TEST_F(EffTestShotsTest, TheDoubleStatusMarkShows) {
    const std::vector<std::string> at = {"--frames", "20"};
    std::vector<std::string> plainArgs = {"--id", "706", "--variant", "5"}, markArgs = {"--id", "584"};
    plainArgs.insert(plainArgs.end(), at.begin(), at.end());
    markArgs.insert(markArgs.end(), at.begin(), at.end());
    const Picture plain = Shot("plain584", plainArgs), mark = Shot("mark584", markArgs);
    ASSERT_EQ(mark.argb.size(), plain.argb.size());
    EXPECT_GT(Changed(mark, plain, 60), 3000) << "no marks round the character";
    // Purple pixels: red and blue above green, as the purple mark's smoke and bubbles are.
    const long purple = CountMiddle(mark, [&](size_t i) {
        const int r = int((mark.argb[i] >> 16) & 0xFF), g = int((mark.argb[i] >> 8) & 0xFF),
                  b = int(mark.argb[i] & 0xFF);
        return b > g + 20 && r > g + 10;
    });
    const long purpleBefore = CountMiddle(plain, [&](size_t i) {
        const int r = int((plain.argb[i] >> 16) & 0xFF), g = int((plain.argb[i] >> 8) & 0xFF),
                  b = int(plain.argb[i] & 0xFF);
        return b > g + 20 && r > g + 10;
    });
    EXPECT_GT(purple, purpleBefore + 300) << "no purple mark";
}

// The tempest darkens the field while its tornado stands, and the tornado fades out at its end: the field
// round it is darker than the bench's, and the last frames are dimmer than those with the tornado whole.
TEST_F(EffTestShotsTest, TheTempestDarkensTheFieldAndItsTornadoFades) {
    const Picture plain = Shot("plain427", {"--id", "706", "--variant", "5", "--after", "4.0"});
    const Picture whole = Shot("whole427", {"--id", "427", "--after", "4.0"});
    const Picture fading = Shot("fading427", {"--id", "427", "--after", "6.8"});
    ASSERT_EQ(whole.argb.size(), plain.argb.size());
    ASSERT_EQ(fading.argb.size(), plain.argb.size());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        fs::copy_file(home.path() / "whole427.png", keep, fs::copy_options::overwrite_existing);
    EXPECT_GT(Brighter(plain, whole, 60), MiddleArea(plain) / 4) << "the field is not darker";
    EXPECT_GT(Changed(whole, plain, 60), 2000);
    EXPECT_GT(Changed(fading, whole, 15), 40000) << "the tornado does not fade";
    EXPECT_LT(Total(fading), Total(whole));
}

} // namespace

} // namespace EffTestProgram_window_test
