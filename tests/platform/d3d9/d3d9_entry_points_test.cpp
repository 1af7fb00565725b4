// The GL functions a device binds as it starts cover every GL function the platform calls: one left out would
// be looked up at its first call, in the middle of a frame, making the GL thread catch up there.
#include "platform/d3d9/d3d9test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace d3d9_entry_points_test {

namespace {

// The names called as `glName(` in the files under `folder` whose names end with `extension`.
std::set<std::string> CalledNames(const std::filesystem::path& folder, const std::string& extension) {
    static const std::regex call(R"(\bgl[A-Z][A-Za-z0-9]*(?=\s*\())");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != extension)
            continue;
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator();
             ++it)
            names.insert(it->str());
    }
    return names;
}

} // namespace

TEST(GLEntryPoints, EveryGLFunctionThePlatformCallsIsBoundAtTheStart) {
    const std::filesystem::path platform = VELMORRA_PLATFORM_DIR;
    const std::set<std::string> called = CalledNames(platform, ".cpp");
    // Our own functions named like GL's (a resource's glName(), a device's glDrawCount()) are declared in the
    // platform's headers; GL's own are not.
    const std::set<std::string> ours = CalledNames(platform, ".h");
    ASSERT_GT(called.size(), 50u) << "the sources were not found under " << platform;
    std::ostringstream missing;
    for (const std::string& name : called)
        if (!ours.count(name) && !d3d9test::BindsGLEntryPoint(name))
            missing << name << ' ';
    EXPECT_EQ(missing.str(), "") << "add these to D3D9_GL_ENTRY_POINTS";
}

} // namespace d3d9_entry_points_test
