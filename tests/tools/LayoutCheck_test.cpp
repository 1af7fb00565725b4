#include "tools/layout/LayoutCheck.h"

#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace LayoutCheck_test {

namespace {

const char* const kTable = R"(project(fixture)
set(GAME_MODULES
  # module  folder     may use
  "platform platform"
  "qlib     qlib       platform"
  "app      app        qlib"
  "scene    scene      app"
  "menus    menus      scene"   # scene is not built here: menus still may use app below it
  "sub      menus/sub  menus"
  "harness  tools/harness app"  # a module kept among the tools
  "entry    entry      harness menus"
  "battle   battle     scene"
)
set(PLATFORM_PARTS win32 gl user)
# the parts of battle, lowest first
set(BATTLE_PARTS stratum unit logic control)
set(PART_EXCEPTIONS
  "battle/unit/legacy.cpp battle/control/Main.h"
)
)";

// A small tree that follows its table: every allowed kind of include once.
void WriteCleanTree(const testsupport::TempDir& dir) {
    dir.write("CMakeLists.txt", kTable);
    dir.write("platform/win32/base.h", "#pragma once\n#include <cstdint>\n");
    dir.write("platform/gl/context.cpp", "#include \"platform/win32/base.h\"\n#include <epoxy/gl.h>\n");
    dir.write(
        "platform/user/window.cpp",
        "#include \"platform/gl/context.h\"\n#include <SDL.h>\n#include <unistd.h>\n#include \"local.h\"\n");
    dir.write("platform/windows.h",
              "#include \"platform/user/winuser.h\"\n#include \"platform/win32/base.h\"\n");
    dir.write("qlib/File.cpp", "#include \"platform/windows.h\"\n#include <zlib.h>\n#include <vector>\n");
    dir.write("app/Shell.cpp",
              "#include \"qlib/File.h\"\n#include \"platform/windows.h\"\n#include <vorbis/codec.h>\n");
    dir.write("menus/Menu.cpp", "#include \"app/Shell.h\"\n#include \"menus/Menu.h\"\n");
    dir.write("menus/sub/Sub.cpp", "#include \"menus/Menu.h\"\n#include \"app/Shell.h\"\n");
    dir.write("tests/support/platform/TempDir.cpp", "#include \"platform/windows.h\"\n#include <unistd.h>\n");
    dir.write("tests/support/qlib/Log.h",
              "#include \"tests/support/platform/TempDir.h\"\n#include \"tools/pak/W.h\"\n");
    dir.write("tests/platform/user/window_test.cpp",
              "#include <SDL.h>\n#include <png.h>\n#include \"platform/user/UserInternal.h\"\n");
    dir.write(
        "tests/app/Shell_test.cpp",
        "#include \"app/Shell.h\"\n#include \"tests/support/qlib/Log.h\"\n#include \"tests/app/Fixture.h\"\n"
        "#include <sys/wait.h>\n#include <SDL.h>\n");
    dir.write("tests/tools/pak_test.cpp", "#include \"tools/pak/W.h\"\n#include \"app/Shell.h\"\n");
    dir.write("tools/pak/W.cpp", "#include \"qlib/File.h\"\n");
    dir.write("tools/harness/H.cpp", "#include \"app/Shell.h\"\n#include \"tools/harness/H.h\"\n");
    dir.write("tools/harness/main.cpp", "#include \"entry/Root.h\"\n#include \"tools/harness/H.h\"\n");
    dir.write("entry/Root.cpp", "#include \"tools/harness/H.h\"\n#include \"menus/Menu.h\"\n");
    dir.write("tests/tools/harness/H_test.cpp", "#include \"tools/harness/H.h\"\n#include \"qlib/File.h\"\n");
    dir.write("battle/stratum/grid.h", "#include \"app/Shell.h\"\n");
    dir.write("battle/unit/unit.cpp",
              "#include \"battle/stratum/grid.h\"\n#include \"battle/unit/unit.h\"\n");
    dir.write("battle/logic/rules.cpp",
              "#include \"battle/unit/unit.h\"\n#include \"battle/stratum/grid.h\"\n");
    dir.write("battle/control/Main.cpp",
              "#include \"battle/logic/rules.h\"\n#include \"battle/unit/unit.h\"\n");
    dir.write("battle/unit/legacy.cpp", "#include \"battle/control/Main.h\"\n");
    dir.write("tests/battle/Main_test.cpp",
              "#include \"battle/control/Main.h\"\n#include \"battle/stratum/grid.h\"\n");
    dir.write("bench/b.cpp", "#include \"menus/Menu.h\"\n#include <sys/wait.h>\n");
    dir.write("fuzz/f.cpp", "#include \"app/Shell.h\"\n#include <unistd.h>\n");
    // Build folders and commented-out lines are not looked at.
    dir.write("build/generated/x.cpp", "#include <SDL.h>\n");
    dir.write("qlib/Old.cpp", "// #include \"app/Shell.h\"\n/*\n#include <SDL.h>\n*/\n");
}

std::vector<std::string> Lines(const std::vector<layout::Problem>& problems) {
    std::vector<std::string> lines;
    for (const layout::Problem& p : problems)
        lines.push_back(layout::FormatProblem(p));
    return lines;
}

TEST(LayoutCheck, TreeThatFollowsItsTablePasses) {
    testsupport::TempDir dir;
    WriteCleanTree(dir);
    EXPECT_EQ(Lines(layout::CheckTree(dir.path())), std::vector<std::string>{});
}

TEST(LayoutCheck, IncludeAgainstTheTableIsNamedByFileAndLine) {
    struct Case {
        const char* file;
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"app/Game.cpp", "#include \"app/Shell.h\"\n#include <SDL.h>\n",
         "app/Game.cpp:2: <SDL.h> (SDL) is for platform/ only (and tests, benchmarks and fuzz targets)"},
        {"app/Gl.cpp", "  #  include <epoxy/gl.h>\n",
         "app/Gl.cpp:1: <epoxy/gl.h> (GL) is for platform/ only"},
        {"app/Posix.cpp", "#include <sys/stat.h>\n",
         "app/Posix.cpp:1: <sys/stat.h> (POSIX) is for platform/ only (and tests, benchmarks and fuzz "
         "targets)"},
        {"tests/app/Codec_test.cpp", "#include <png.h>\n",
         "tests/app/Codec_test.cpp:1: <png.h> (libpng) is for platform/ only"},
        {"tools/pak/Icu.cpp", "#include <unicode/ucol.h>\n",
         "tools/pak/Icu.cpp:1: <unicode/ucol.h> (ICU) is for platform/ only"},
        {"qlib/Up.cpp", "#include \"app/Shell.h\"\n",
         "qlib/Up.cpp:1: qlib may not include app/Shell.h (app is not below qlib)"},
        {"menus/Nested.cpp", "#include \"menus/sub/Sub.h\"\n",
         "menus/Nested.cpp:1: menus may not include menus/sub/Sub.h (sub is not below menus)"},
        {"platform/win32/lib.cpp", "#include \"platform/user/dpi.h\"\n",
         "platform/win32/lib.cpp:1: platform/win32 may not include platform/user/dpi.h (user is not before "
         "win32 in "
         "PLATFORM_PARTS)"},
        {"platform/gl/all.cpp", "#include \"platform/windows.h\"\n",
         "platform/gl/all.cpp:1: platform/gl may not include platform/windows.h (it gathers the parts)"},
        {"battle/unit/up.cpp", "#include \"battle/stratum/grid.h\"\n#include \"battle/logic/rules.h\"\n",
         "battle/unit/up.cpp:2: battle/unit may not include battle/logic/rules.h (logic is not before unit "
         "in "
         "BATTLE_PARTS)"},
        {"battle/logic/up.h", "#include \"battle/control/Main.h\"\n",
         "battle/logic/up.h:1: battle/logic may not include battle/control/Main.h (control is not before "
         "logic "
         "in BATTLE_PARTS)"},
        {"battle/stratum/up.cpp", "#include \"battle/unit/unit.h\"\n",
         "battle/stratum/up.cpp:1: battle/stratum may not include battle/unit/unit.h (unit is not before "
         "stratum in BATTLE_PARTS)"},
        {"battle/unit/legacy2.cpp", "#include \"battle/control/Main.h\"\n",
         "battle/unit/legacy2.cpp:1: battle/unit may not include battle/control/Main.h (control is not "
         "before "
         "unit in BATTLE_PARTS)"},
        {"battle/logic/root.cpp", "#include \"battle/Battle.h\"\n",
         "battle/logic/root.cpp:1: battle/logic may not include battle/Battle.h (it gathers the parts)"},
        {"battle/extra/x.cpp", "#include \"battle/unit/unit.h\"\n",
         "battle/extra/x.cpp:1: battle/extra is not a part in BATTLE_PARTS"},
        {"battle/unit/legacy.cpp", "#include \"battle/unit/unit.h\"\n",
         "CMakeLists.txt:18: part exception battle/unit/legacy.cpp -> battle/control/Main.h is not needed"},
        {"app/Fake.cpp", "#include \"tests/support/qlib/Log.h\"\n",
         "app/Fake.cpp:1: app may not include the test header tests/support/qlib/Log.h"},
        {"app/Private.cpp", "#include \"platform/user/UserInternal.h\"\n",
         "app/Private.cpp:1: app may not include platform/user/UserInternal.h (private to platform)"},
        {"qlib/Tool.cpp", "#include \"tools/pak/W.h\"\n",
         "qlib/Tool.cpp:1: qlib may not include the tool header tools/pak/W.h"},
        {"tools/harness/Up.cpp", "#include \"menus/Menu.h\"\n",
         "tools/harness/Up.cpp:1: harness may not include menus/Menu.h (menus is not below harness)"},
        {"app/Harness.cpp", "#include \"tools/harness/H.h\"\n",
         "app/Harness.cpp:1: app may not include tools/harness/H.h (harness is not below app)"},
        {"tests/tools/harness/Up_test.cpp", "#include \"entry/Root.h\"\n",
         "tests/tools/harness/Up_test.cpp:1: tests of harness may not include entry/Root.h (entry is not "
         "below "
         "harness)"},
        {"tests/qlib/Up_test.cpp", "#include \"app/Shell.h\"\n",
         "tests/qlib/Up_test.cpp:1: tests of qlib may not include app/Shell.h (app is not below qlib)"},
        {"tests/platform/Log_test.cpp", "#include \"tests/support/qlib/Log.h\"\n",
         "tests/platform/Log_test.cpp:1: tests of platform may not include tests/support/qlib/Log.h (qlib is "
         "not "
         "below platform)"},
        {"tests/app/Other_test.cpp", "#include \"tests/platform/fixture.h\"\n",
         "tests/app/Other_test.cpp:1: tests of app may not include tests/platform/fixture.h (another "
         "module's tests)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::TempDir dir;
        WriteCleanTree(dir);
        dir.write(c.file, c.text);
        EXPECT_EQ(Lines(layout::CheckTree(dir.path())), std::vector<std::string>{c.problem});
    }
}

TEST(LayoutCheck, FaultsOfTheTableAreNamedByTheirRow) {
    struct Case {
        const char* table;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"set(GAME_MODULES\n \"a a\"\n \"b b a c\"\n \"c c b\"\n)\n",
         {"CMakeLists.txt:3: module cycle: b -> c -> b",
          "CMakeLists.txt:3: module table: b uses c, which comes later "
          "in the table"}},
        {"set(GAME_MODULES \"a a a\")\n", {"CMakeLists.txt:1: module cycle: a -> a"}},
        {"set(GAME_MODULES\n \"a a\"\n \"b b z\"\n \"a x\"\n \"c\"\n)\n",
         {"CMakeLists.txt:3: module table: b uses z, which has no row",
          "CMakeLists.txt:4: module table: a is named twice",
          "CMakeLists.txt:5: module table: a row needs a module and a folder"}},
        {"project(x)\n", {"CMakeLists.txt:0: no module table (set(GAME_MODULES ...))"}},
        {"set(GAME_MODULES \"a a\")\nset(B_PARTS x y)\nset(PART_EXCEPTIONS\n \"a/x\"\n)\n",
         {"CMakeLists.txt:2: B_PARTS: b has no row in the table",
          "CMakeLists.txt:4: part exception: a row needs a file or folder and a header"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        testsupport::TempDir dir;
        dir.write("CMakeLists.txt", c.table);
        std::vector<std::string> lines = Lines(layout::CheckTree(dir.path()));
        std::vector<std::string> expected = c.problems;
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
    }
}

} // namespace

} // namespace LayoutCheck_test
