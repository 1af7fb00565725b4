// Fuzzes the stored account: the blob as it comes from the settings, the field search in its text and the
// percent-decoding of the fields, and the account text made again from what was read.
#include "launcher/settings/Account.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<BYTE> blob(data, data + size);
    std::string text;
    if (launcher::DecodeAccountBlob(blob, &text)) {
        const launcher::AccountFields f = launcher::ParseAccountText(text);
        if (!f.hasUser && (!f.user.empty() || !f.password.empty()))
            __builtin_trap();
    }
    // The bytes as an account text themselves: fields read back from a text made of them are the same.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const launcher::AccountFields f = launcher::ParseAccountText(raw);
    if (f.hasUser && f.user.find('\0') == std::string::npos && f.password.find('\0') == std::string::npos &&
        f.user.size() < 200 && f.password.size() < 200) {
        const launcher::AccountFields again =
            launcher::ParseAccountText(launcher::ComposeAccountText(f.user, f.password));
        if (!again.hasUser || again.user != f.user || again.password != f.password)
            __builtin_trap();
    }
    return 0;
}
