// Percent decoding and encoding, and code-page conversions of arbitrary bytes into buffers of every size.
#include "qlib/Base64.h"
#include "qlib/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const UINT kCodePages[] = {1252, 932, 936, 950, 65001, 65000};
    UINT code_page = kCodePages[data[0] % 6];
    int32_t capacity = size > 1 ? data[1] : 0;
    size_t skip = size > 2 ? 2 : size;
    std::string text(reinterpret_cast<const char*>(data) + skip, size - skip);

    std::unique_ptr<char[]> decoded(url_decode(text.c_str()));
    char small[16];
    url_decode(text.c_str(), small, sizeof small);
    std::unique_ptr<char[]> encoded(url_encode(text.c_str()));
    std::unique_ptr<char[]> base64(EncodeBase64(text.data(), text.size(), nullptr, 0, data[0] & 1));

    std::vector<WCHAR> wide(static_cast<size_t>(capacity) + 1);
    TRANS_CODE::to_wide(code_page, text.data(), static_cast<int32_t>(text.size()),
                        capacity ? wide.data() : nullptr, capacity);
    std::vector<char> narrow(static_cast<size_t>(capacity) + 1);
    std::u16string as_wide(reinterpret_cast<const char16_t*>(text.data()), text.size() / 2);
    TRANS_CODE::wide_to_multibyte(code_page, as_wide.data(), static_cast<int32_t>(as_wide.size()),
                                  capacity ? narrow.data() : nullptr, capacity);
    TRANS_CODE::transcode_buffer(code_page, CP_UTF8, text.data(), static_cast<int32_t>(text.size()),
                                 capacity ? narrow.data() : nullptr, capacity);
    return 0;
}
