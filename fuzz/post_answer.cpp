// Fuzzes the answers of screenshot posting: the rules page test and the upload answer's code and message
// (code page 932 text), and the conversion of what is shown.
#include "launcher/online/ScreenshotPost.h"
#include "qlib/TextEncoding.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The answers are zero-terminated texts of at most 4095 bytes.
    std::string answer(reinterpret_cast<const char*>(data), size < 4095 ? size : 4095);
    answer = answer.substr(0, answer.find('\0'));
    (void)launcher::PostingRulesValid(answer.c_str());
    int code = 0;
    std::string message;
    if (launcher::ParseUploadAnswer(answer.c_str(), &code, &message)) {
        if (message.size() > answer.size() || message.find_first_of("\r\n") != std::string::npos)
            __builtin_trap();
        (void)TRANS_CODE::to_wide_work(932, message.c_str());
    } else if (answer.find_first_not_of(' ') != std::string::npos) {
        __builtin_trap();
    }
    (void)TRANS_CODE::to_wide_work(932, answer.c_str());
    return 0;
}
