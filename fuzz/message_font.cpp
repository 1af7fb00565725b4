// Fuzzes the stored message font: any bytes as "MessageFont" give either the record they hold (with a face
// that ends inside its 32 units and a known rendering mode) or the language's default font.
#include "fuzz/harness/FuzzHarness.h"
#include "launcher/settings/MessagePage.h"
#include "platform/win32/registry.h"
#include "qlib/FileName.h"
#include "qlib/FontDesc.h"
#include "qlib/RegistrySettings.h"
#include "script/scenario/MessageWindow.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzharness::Quiet();
        const std::filesystem::path root = std::filesystem::temp_directory_path() / "velmorra-fuzz-font";
        std::filesystem::create_directories(root);
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        platform::SetRegistryLogSink([](const char*) {});
        platform::SetRegistryDurableWritesForTesting(false);
        platform::ResetRegistryForTesting();
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        return true;
    }();
    (void)ready;
    if (size > 4096)
        size = 4096;
    RegWriteValue(u"main", u"MessageFont", REG_BINARY, data, (DWORD)size);
    launcher::LoadMessageFont();
    const INTERNATIONAL::font_description& font = scenario::MessageFontDescription();
    const INTERNATIONAL::font_description& fallback = INTERNATIONAL::message_font().records[0];
    const auto* face = font.logfont.lfFaceName;
    if (std::find(face, face + 32, u'\0') == face + 32)
        __builtin_trap();
    if (size == sizeof(LOGFONTW)) {
        if (font.flags != 0 && font.flags != 3 && font.flags != 4)
            __builtin_trap();
        if (font.logfont.lfHeight != 0 || font.logfont.lfWidth != 0)
            __builtin_trap();
    } else if (font.flags != fallback.flags || font.logfont.lfWeight != fallback.logfont.lfWeight) {
        __builtin_trap();
    }
    return 0;
}
