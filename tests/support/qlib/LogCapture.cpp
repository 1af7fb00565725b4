#include "tests/support/qlib/LogCapture.h"

#include "platform/win32/debug.h"
#include "qlib/log.h"

namespace testsupport {

LogCapture::LogCapture() {
    quillon::LOG::SetLogFileNameForTesting(u"");
    SetDebugOutputSink([this](const std::string& s) { text_ += s; });
}

LogCapture::~LogCapture() {
    SetDebugOutputSink({});
}

} // namespace testsupport
