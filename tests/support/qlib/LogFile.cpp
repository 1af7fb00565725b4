#include "tests/support/qlib/LogFile.h"

#include "platform/win32/wstring.h"
#include "tests/support/qlib/LogCapture.h"

namespace testsupport {

std::string ReadLogFileAscii(const std::filesystem::path& folder) {
    std::string ascii;
    for (char16_t c : Utf8ToUtf16(ReadLogInFolder(folder)))
        ascii.push_back(c < 0x80 ? (char)c : '?');
    return ascii;
}

} // namespace testsupport
