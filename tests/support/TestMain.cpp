// The entry of every test program: GoogleTest, with the process environment put back after each test and
// after each suite. Tests point the program at folders of their own through the environment; what one test
// set must not lead the next one (run in any order) into its folders, long removed. The source tree the tests read
// their data from is named in VELMORRA_TEST_SOURCE unless the caller named one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

extern char** environ;

namespace {

using Environment = std::map<std::string, std::string>;

Environment Snapshot() {
    Environment env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos && eq > 0)
            env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
}

void Restore(const Environment& saved) {
    for (const auto& [name, value] : Snapshot())
        if (!saved.count(name))
            unsetenv(name.c_str());
    for (const auto& [name, value] : saved) {
        const char* now = std::getenv(name.c_str());
        if (!now || value != now)
            setenv(name.c_str(), value.c_str(), 1);
    }
}

// A suite's SetUpTestSuite may set the environment for all its tests: each test starts from the environment
// the suite set up and leaves it so; the suite leaves the one it found.
class EnvironmentKeeper : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite&) override { suite_ = Snapshot(); }
    void OnTestStart(const ::testing::TestInfo&) override { test_ = Snapshot(); }
    void OnTestEnd(const ::testing::TestInfo&) override { Restore(test_); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { Restore(suite_); }

    Environment suite_, test_;
};

} // namespace

int main(int argc, char** argv) {
    // Tests find the source tree's data through VELMORRA_TEST_SOURCE, wherever the program is started from.
    setenv("VELMORRA_TEST_SOURCE", VELMORRA_TEST_SOURCE_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentKeeper);
    return RUN_ALL_TESTS();
}
