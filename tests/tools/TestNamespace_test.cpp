// The file namespace of unity-built sources (test programs, the benchmarks' compile check): which sources it
// applies to, what the check accepts and names, braces hidden in literals and comments, the wrap of a plain
// file and of a file in a shared namespace, files the wrap leaves to mend by hand, and the tree-level check
// of names within one program.
#include "tools/layout/LayoutCheck.h"
#include "tools/layout/TestNamespace.h"

#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace TestNamespace_test {

namespace {

std::vector<std::string> Lines(const std::vector<layout::Problem>& problems) {
    std::vector<std::string> lines;
    for (const layout::Problem& p : problems)
        lines.push_back(layout::FormatProblem(p));
    return lines;
}

const char* const kPath = "tests/app/Foo_test.cpp";

TEST(TestNamespace, TestAndBenchmarkSourcesAreNamedAfterTheirFileOrProgram) {
    const std::pair<const char*, const char*> cases[] = {
        {"tests/app/Foo_test.cpp", "Foo_test"},
        {"tests/app/deeper/Foo_gl_test.cpp", "Foo_gl_test"},
        {"tests/support/app/Foo_test.cpp", ""}, // test support is a library
        {"tests/app/Fixture.cpp", ""},          // a folder's fixtures compile one by one
        {"app/Foo_test.cpp", ""},
        {"bench/pak.cpp", "bench_pak"},
        {"bench/floor/startup_floor.cpp", ""}, // a program of its own
        {"bench/BenchFigure.h", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(layout::FileNamespaceOf(path), name) << path;
}

TEST(TestNamespace, SourcesThatKeepTheirCodeInTheFileNamespacePass) {
    const char* const sources[] = {
        "// Only includes.\n#include \"app/Foo.h\"\n",
        "#include \"app/Foo.h\"\n\nnamespace Foo_test {\n\nnamespace {\nint x;\n} // namespace\n\n} // "
        "namespace "
        "Foo_test\n",
        "#include \"app/Foo.h\"\nnamespace scripttest::Foo_test {\nTEST(A, B) {}\n} // namespace "
        "scripttest::Foo_test\n",
        // C headers wrapped for C linkage belong to the includes.
        "#include <a.h>\nextern \"C\" {\n#include <lua.h>\n}\n\nnamespace Foo_test {\nint x;\n}\n",
        // Braces inside comments and literals do not count.
        "namespace Foo_test {\n// }\n/* } */\nconst char* s = \"}\\\"}\";\nconst char* r = R\"x(}\n})x\";\n"
        "char c = '}';\nchar q = '\\'';\nint n = 1'000'000;\nchar d = '}';\nconst char16_t* w = u\"}\";\n}\n",
        // A macro the file undefines again.
        "#define ROW(x) x\nnamespace Foo_test {\nint a = ROW(1);\n}\n#undef ROW\n",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        EXPECT_EQ(Lines(layout::CheckTestNamespace(kPath, source)), std::vector<std::string>{});
    }
}

TEST(TestNamespace, ProblemsAreNamedByLine) {
    struct Case {
        const char* source;
        std::vector<std::string> problems;
    };
    const std::string noNamespace =
        "tests/app/Foo_test.cpp:3: the code of a unity-built source goes in the file's own namespace: the "
        "first "
        "line after its includes is `namespace Foo_test {` (`layout --wrap ROOT` adds it)";
    const Case cases[] = {
        {"#include <a.h>\n\nnamespace {\n}\n", {noNamespace}},
        {"#include <a.h>\n\nnamespace Bar_test {\n}\n", {noNamespace}},
        {"#include <a.h>\n\nusing namespace quillon;\nnamespace Foo_test {\n}\n", {noNamespace}},
        {"namespace Foo_test {\n}\n\nTEST(A, B) {}\n",
         {"tests/app/Foo_test.cpp:4: code after the file namespace Foo_test closed: everything after the "
          "includes "
          "goes inside it"}},
        {"namespace Foo_test {\n} int x;\n",
         {"tests/app/Foo_test.cpp:2: code after the file namespace Foo_test closed: everything after the "
          "includes "
          "goes inside it"}},
        {"namespace Foo_test {\nvoid f() {\n",
         {"tests/app/Foo_test.cpp:1: the namespace Foo_test is not closed"}},
        {"namespace Foo_test {\n#include <b.h>\n}\n",
         {"tests/app/Foo_test.cpp:2: #include after the code began (it would land inside the file "
          "namespace): includes go at the top"}},
        {"#define A 1\n#define B(x) \\\n  x\nnamespace Foo_test {\n}\n#undef A\n",
         {"tests/app/Foo_test.cpp:2: macro B is not #undef'd at the end of the file (in a unity build the "
          "next file would see it)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(Lines(layout::CheckTestNamespace(kPath, c.source)), c.problems);
    }
}

TEST(TestNamespace, TheWrapPutsTheCodeInTheFileNamespace) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        // After the includes and their blank line, before the comment that leads the code.
        {"// Foo.\n#include \"app/Foo.h\"\n\n// Helpers.\nnamespace {\nint x;\n} // namespace\n\n\n",
         "// Foo.\n#include \"app/Foo.h\"\n\nnamespace Foo_test {\n\n// Helpers.\nnamespace {\nint x;\n} // "
         "namespace\n\n} // namespace Foo_test\n"},
        {"#include <a.h>\nTEST(A, B) {}", "#include <a.h>\n\nnamespace Foo_test {\n\nTEST(A, B) {}\n\n} // "
                                          "namespace Foo_test\n"},
        // A shared namespace that holds all the code gets the file's name inside it.
        {"#include <a.h>\n\nnamespace scripttest {\nnamespace {\nint x;\n}\n} // namespace scripttest\n",
         "#include <a.h>\n\nnamespace scripttest::Foo_test {\nnamespace {\nint x;\n}\n} // namespace "
         "scripttest::Foo_test\n"},
        // Two shared namespaces one after the other go inside the file namespace.
        {"#include <a.h>\nnamespace a {\n}\nnamespace b {\n}\n",
         "#include <a.h>\n\nnamespace Foo_test {\n\nnamespace a {\n}\nnamespace b {\n}\n\n} // namespace "
         "Foo_test\n"},
        // A file that follows the rule stays as it is.
        {"namespace Foo_test {\n}\n", "namespace Foo_test {\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        std::string text = c.before, why;
        EXPECT_TRUE(layout::WrapTestNamespace(kPath, &text, &why)) << why;
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(Lines(layout::CheckTestNamespace(kPath, text)), std::vector<std::string>{});
    }
}

TEST(TestNamespace, FilesToMendByHandStayAsTheyAre) {
    const char* const sources[] = {
        "#include <a.h>\nint x;\n#include <b.h>\n",
        "#define ROW 1\nint x = ROW;\n",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        std::string text = source, why;
        EXPECT_FALSE(layout::WrapTestNamespace(kPath, &text, &why));
        EXPECT_EQ(text, source);
        EXPECT_NE(why, "");
    }
}

TEST(TestNamespace, TheTreeCheckNamesTestsOfOneProgramWithTheSameName) {
    testsupport::TempDir dir;
    dir.write("CMakeLists.txt", "set(GAME_MODULES\n \"platform platform\"\n \"app app platform\"\n)\n");
    const std::string wrapped = "namespace Foo_test {\n}\n";
    dir.write("tests/app/Foo_test.cpp", wrapped);
    dir.write("tests/app/deeper/Foo_test.cpp", wrapped);
    dir.write("tests/platform/Foo_test.cpp", wrapped);       // another program
    dir.write("tests/support/app/Foo_test.cpp", "int x;\n"); // test support is not a unity test source
    dir.write("tests/app/Fixture.cpp", "int x;\n");          // nor are the fixtures of a test folder
    EXPECT_EQ(
        Lines(layout::CheckTree(dir.path())),
        std::vector<std::string>{"tests/app/deeper/Foo_test.cpp:0: another test of app is also called "
                                 "Foo_test.cpp (tests/app/Foo_test.cpp): the file names the namespace of a "
                                 "unity build"});
}

TEST(TestNamespace, TheTreeWrapRewritesTheFilesThatNeedItAndNamesThem) {
    testsupport::TempDir dir;
    dir.write("tests/app/Done_test.cpp", "namespace Done_test {\n}\n");
    dir.write("tests/app/Plain_test.cpp", "#include <a.h>\nint x;\n");
    dir.write("tests/app/Macro_test.cpp", "#define X 1\nint x = X;\n");
    dir.write("tests/support/app/Support.cpp", "int x;\n");
    dir.write("bench/pak.cpp", "#include <a.h>\nint x;\n");
    std::vector<std::string> changed;
    EXPECT_EQ(Lines(layout::WrapTestSources(dir.path(), &changed)),
              std::vector<std::string>{
                  "tests/app/Macro_test.cpp:0: not wrapped: tests/app/Macro_test.cpp:1: macro X "
                  "is not #undef'd at the end of the file (in a unity build the next "
                  "file would see it)"});
    EXPECT_EQ(changed, (std::vector<std::string>{"bench/pak.cpp", "tests/app/Plain_test.cpp"}));
    std::ifstream in(dir.path() / "tests/app/Plain_test.cpp");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "#include <a.h>\n\nnamespace Plain_test {\n\nint x;\n\n} // namespace Plain_test\n");
}

} // namespace

} // namespace TestNamespace_test
