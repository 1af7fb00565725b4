// The pak tool against the game's archive reader: create, list, extract, and damaged archives.
#include "tools/pak/PakReader.h"
#include "tools/pak/PakWriter.h"

#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace PakTool_test {

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int run(const std::string& args) {
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "pak";
    const int status = std::system((tool.string() + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PakTool, CreateListAndExtractRoundTripAFolder) {
    testsupport::TempDir dir;
    dir.write("src/data/a.dat", "alpha");
    dir.write("src/ja-JP/bmp/x.png", std::string(70000, 'x'));
    dir.write("src/readme", "");
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 40);
    fs::last_write_time(dir.path() / "src/data/a.dat", when);

    const std::string pak = (dir.path() / "out.pak").string();
    ASSERT_EQ(run("create " + pak + " " + (dir.path() / "src").string()), 0);

    std::ostringstream listing;
    std::string error;
    ASSERT_TRUE(paktool::list_archive(pak, listing, &error)) << error;
    const std::string text = listing.str();
    EXPECT_NE(text.find("data\\\t0\t0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("data\\a.dat\t5\t"), std::string::npos) << text;
    EXPECT_NE(text.find("ja-JP\\bmp\\x.png\t70000\t"), std::string::npos) << text;
    EXPECT_NE(text.find("readme\t0\t"), std::string::npos) << text;
    EXPECT_EQ(run("list " + pak), 0);

    const fs::path out = dir.path() / "out";
    ASSERT_EQ(run("extract " + pak + " " + out.string()), 0);
    EXPECT_EQ(slurp(out / "data/a.dat"), "alpha");
    EXPECT_EQ(slurp(out / "ja-JP/bmp/x.png"), std::string(70000, 'x'));
    EXPECT_TRUE(fs::exists(out / "readme"));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(fs::last_write_time(out / "data/a.dat") - when)
                  .count(),
              0);
}

TEST(PakTool, DamagedArchivesGiveExitStatusOne) {
    testsupport::TempDir dir;
    paktool::PakWriter w;
    w.add_file("a.txt", std::string(5000, 'a'));
    std::string bytes = w.build();
    dir.write("cut.pak", bytes.substr(0, 30));
    dir.write("member.pak", bytes.substr(0, bytes.size() - 5));
    dir.write("notpak.pak", "hello world, not an archive at all");
    for (const char* name : {"cut.pak", "notpak.pak", "missing.pak"}) {
        EXPECT_EQ(run(std::string("list ") + (dir.path() / name).string()), 1) << name;
        EXPECT_EQ(
            run(std::string("extract ") + (dir.path() / name).string() + " " + (dir.path() / "o").string()),
            1)
            << name;
    }
    EXPECT_EQ(run("list " + (dir.path() / "member.pak").string()), 0) << "the index is intact";
    std::string error;
    EXPECT_FALSE(
        paktool::extract_archive((dir.path() / "member.pak").string(), (dir.path() / "o").string(), &error));
    EXPECT_NE(error.find("member"), std::string::npos) << error;
    EXPECT_EQ(run("bogus"), 2);
}

TEST(PakTool, ExtractRefusesAMemberThatClaimsMoreThanItsDataBeforeAllocating) {
    testsupport::TempDir dir;
    const std::string data = testsupport::raw_deflate("hello");
    // 68 bytes that claim a 4 GiB member.
    const std::string bytes = testsupport::pak_from_records(
        {{testsupport::pak_file_entry(0, 0xFFFFFFFFull, data.size()), "big"}}, 1, data);
    EXPECT_LE(bytes.size(), 80u);
    dir.write("lying.pak", bytes);
    std::string error;
    EXPECT_FALSE(
        paktool::extract_archive((dir.path() / "lying.pak").string(), (dir.path() / "o").string(), &error));
    EXPECT_NE(error.find("states more than its packed data can inflate to"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.path() / "o" / "big"));
    EXPECT_EQ(run("extract " + (dir.path() / "lying.pak").string() + " " + (dir.path() / "o").string()), 1);
    std::ostringstream listing;
    EXPECT_TRUE(paktool::list_archive((dir.path() / "lying.pak").string(), listing, &error));
    EXPECT_EQ(listing.str(), "big\t4294967295\t" + std::to_string(data.size()) + "\n");
}

TEST(PakTool, ExtractWritesNothingOutsideTheTargetFolder) {
    testsupport::TempDir dir;
    paktool::PakWriter w;
    w.add_file("..\\escape.txt", "no");
    dir.write("evil.pak", w.build());
    std::string error;
    EXPECT_FALSE(
        paktool::extract_archive((dir.path() / "evil.pak").string(), (dir.path() / "o").string(), &error));
    EXPECT_NE(error.find("refused entry name"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.path() / "escape.txt"));
}

} // namespace

} // namespace PakTool_test
