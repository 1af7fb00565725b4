// Fuzzes the text file loader: byte-order marks, the code-page line and every conversion, over any file.
#include "platform/windows.h"
#include "qlib/log.h"
#include "qlib/TextFile.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
struct RemoveAtExit {
    std::string path;
    ~RemoveAtExit() { std::remove(path.c_str()); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RemoveAtExit file{"/dev/shm/fuzz_text_" + std::to_string(getpid()) + ".txt"};
    const std::string& path = file.path;
    static const CodePageExpression expression{std::regex(R"(^\s*//\s*codepage\s+(\d+).*$)")};
    static bool once = [] {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        return true;
    }();
    (void)once;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const ResolvedFileName name(GamePathFromHostPath(path));
    (void)LoadTextFile(name, 932, &expression);
    (void)LoadTextFile(name, 1252, nullptr);
    return 0;
}
