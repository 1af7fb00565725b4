// The file namespace of unity-built sources. The test programs and the compile check of the benchmarks are
// unity builds: several sources are compiled as one translation unit, so nothing one source declares may meet
// the next one's names. Every test source (tests/**/*_test.cpp outside tests/support/) therefore puts
// everything that follows its includes in a namespace of its own named after the file: Foo_test.cpp holds
// `namespace Foo_test {`, or `namespace scripttest::Foo_test {` when its names live inside a shared test
// namespace. A benchmark source (bench/NAME.cpp) does the same with the name of its program, `namespace
// bench_NAME {`.
//
// Rules:
// - After the leading includes (and comments, blank lines, other preprocessor lines, `extern "C" {` around
//   includes), the first line of code opens the file namespace, and its closing brace ends the file's code.
// - No #include follows the opening of the file namespace.
// - A macro the file defines is #undef'd before the file ends, so the next file does not see it.
// - Within one program (the tests of one module, or one folder of tests/ outside the table) no two test
//   sources have the same name.
#pragma once

#include "tools/layout/LayoutCheck.h"

#include <string>
#include <vector>

namespace layout {

// The namespace a source that follows the rule opens (path relative to the tree's root, '/' between parts),
// or empty for the sources the rule does not apply to.
std::string FileNamespaceOf(const std::string& path);

// The problems of one unity-built source.
std::vector<Problem> CheckTestNamespace(const std::string& path, const std::string& text);

// Puts the code of a unity-built source that has no file namespace yet into one: a shared namespace the file
// opens first and closes last becomes `namespace shared::Foo_test`; otherwise `namespace Foo_test {` goes in
// front of the first line of code and its closing brace at the end. Returns false with *why when the file
// cannot follow the rule that way (an #include or #define to mend by hand); *text is then unchanged. A file
// that already follows the rule stays as it is.
bool WrapTestNamespace(const std::string& path, std::string* text, std::string* why);

} // namespace layout
