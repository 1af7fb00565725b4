// Fuzzes the two JSON readers of the language layer: "localize.json" and the text groups of "local.json".
#include "fuzz/harness/FuzzHarness.h"
#include "qlib/FontDesc.h"
#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    std::string bytes(reinterpret_cast<const char*>(data), size);

    INTERNATIONAL::LocalizeInfoEx::environment env;
    env.language_setting = [](DWORD* v) {
        *v = 1041;
        return true;
    };
    env.user_default_langid = [] { return (LANGID)0x0804; };
    env.language_installed = [](const std::u16string&) { return true; };
    INTERNATIONAL::LocalizeInfoEx info(bytes, env);
    INTERNATIONAL::make_font_sets(info);
    INTERNATIONAL::face_list faces;
    INTERNATIONAL::make_monostep_faces(info, &faces);

    INTERNATIONAL::LocalJson json(
        [&](std::string* out) {
            *out = bytes;
            return true;
        },
        nullptr);
    INTERNATIONAL::LocalText app("app", &json);
    INTERNATIONAL::LocalKeyText keyboard("keyboard", &json);
    static const WCHAR* const defaults_texts[] = {u"a", nullptr};
    INTERNATIONAL::default_list defaults = {defaults_texts, 2};
    for (uint32_t id = 0; id < 16; ++id)
        (void)app.get(defaults, id);
    keyboard.load();
    for (uint32_t key = 0; key < 256; ++key)
        (void)keyboard.find(key, nullptr);
    return 0;
}
