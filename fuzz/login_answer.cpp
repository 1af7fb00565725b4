// Fuzzes the login page's answer: the code, the message and the key/value pairs of the connection test.
#include "launcher/online/InfoQuery.h"
#include "launcher/settings/ConnectionTest.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The answer buffer holds at most this many bytes before its terminating zero.
    if (size > launcher::kAnswerSize - 1)
        size = launcher::kAnswerSize - 1;
    const std::string answer(reinterpret_cast<const char*>(data), size);
    const launcher::LoginAnswer a = launcher::ParseLoginAnswer(answer.c_str());
    if (a.pairs.size() > launcher::kMaxLoginPairs)
        __builtin_trap();
    const size_t text = std::strlen(answer.c_str());
    if (a.code != -1 && a.message.size() > text)
        __builtin_trap();
    for (const auto& pair : a.pairs) {
        if (pair.first.empty() || pair.first.size() + pair.second.size() > text)
            __builtin_trap();
        if (pair.first.find('=') != std::string::npos ||
            pair.second.find_first_of("\r\n") != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
