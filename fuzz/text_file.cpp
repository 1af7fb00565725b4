// Fuzzes the text file loader: byte-order marks, the code-page line and every conversion, over any file.
#include "fuzz/harness/FuzzHarness.h"
#include "platform/windows.h"
#include "qlib/TextFile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CodePageExpression expression{std::regex(R"(^\s*//\s*codepage\s+(\d+).*$)")};
    fuzzharness::Quiet();
    const std::string& path = fuzzharness::WriteInputFile("text.txt", data, size);
    if (path.empty())
        return 0;
    const ResolvedFileName name(GamePathFromHostPath(path));
    (void)LoadTextFile(name, 932, &expression);
    (void)LoadTextFile(name, 1252, nullptr);
    return 0;
}
