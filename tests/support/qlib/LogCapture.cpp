#include "tests/support/qlib/LogCapture.h"

#include "platform/win32/byteorder.h"
#include "platform/win32/debug.h"
#include "platform/win32/wstring.h"
#include "qlib/log.h"

#include <fstream>
#include <iterator>

namespace testsupport {

LogCapture::LogCapture() {
    quillon::LOG::SetLogFileNameForTesting(u"");
    SetDebugOutputSink([this](const std::string& s) { text_ += s; });
}

LogCapture::~LogCapture() {
    SetDebugOutputSink({});
}

std::string ReadLogFile(const std::filesystem::path& file, std::string* raw) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (raw)
        *raw = bytes;
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(le_u16(reinterpret_cast<const uint8_t*>(bytes.data()) + i));
    return Utf16ToUtf8(text);
}

std::string ReadLogInFolder(const std::filesystem::path& folder, std::string* raw) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".log")
            return ReadLogFile(e.path(), raw);
    return "";
}

} // namespace testsupport
