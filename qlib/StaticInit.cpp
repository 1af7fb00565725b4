// The start-up values and the language step that the entry point relies on.
#include "qlib/StaticInit.h"

#include "qlib/Constants.h"
#include "qlib/File.h"
#include "qlib/TextEncoding.h"

#include "platform/win32/codepage.h"
#include "platform/win32/locale.h"
#include "platform/win32/sysinfo.h"

#include <mutex>

namespace quillon {

int32_t screen_width = design_width;
int32_t screen_height = design_height;
uint32_t large_memory = 0;
uint64_t image_cache_budget = 256ull << 20;
std::string runtime_locale = "C.UTF-8";
std::string runtime_locale_utf8 = "C.UTF-8";

uint32_t large_memory_flag(uint64_t total_physical) {
    return total_physical >= (1ull << 30) ? 1u : 0u;
}

uint64_t compute_image_cache_budget(uint64_t total_physical, uint64_t total_virtual) {
    uint64_t budget = total_virtual > 0x9FFFFFFFull ? (512ull << 20) : (256ull << 20);
    if (total_physical / 8 < budget)
        budget = total_physical / 8;
    if (budget < (128ull << 20))
        budget = 128ull << 20;
    return budget;
}

void apply_language(const INTERNATIONAL::LocalizeInfoEx& info) {
    SetThreadLocale(info.lcid);
    // The ANSI code page is the language's; an unknown one leaves 1252.
    if (!platform::SetAnsiCodePage(info.codepage))
        platform::SetAnsiCodePage(1252);
    TRANS_CODE::clear_thread_code_page();
    // File resolution tries the language's folder first.
    SetFileLanguageFolder(info.tag);
    runtime_locale = MapRuntimeLocaleName(info.clocale.c_str());
    runtime_locale_utf8 = MapRuntimeLocaleName(info.clocale_utf8.c_str());
    // Only character types follow the language (libraries such as the dialog toolkit want a UTF-8 locale);
    // numbers and case mapping never depend on the process locale.
    SetProcessCharacterLocale(runtime_locale.c_str());
}

void StaticInitialise() {
    static std::mutex mutex;
    static const INTERNATIONAL::LocalizeInfoEx* done_for = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    const INTERNATIONAL::LocalizeInfoEx& info = INTERNATIONAL::LocalizeInfoEx::instance();
    if (done_for == &info)
        return;
    done_for = &info;
    apply_language(info);
    INTERNATIONAL::first_interface_font = INTERNATIONAL::interface_font_m().records[0];
    INTERNATIONAL::message_font_25 = INTERNATIONAL::message_font().records[0];
    INTERNATIONAL::message_font_25.logfont.lfHeight = 25;

    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (GlobalMemoryStatusEx(&memory)) {
        large_memory = large_memory_flag(memory.ullTotalPhys);
        image_cache_budget = compute_image_cache_budget(memory.ullTotalPhys, memory.ullTotalVirtual);
    }
}

} // namespace quillon

namespace INTERNATIONAL {
font_description first_interface_font{};
font_description message_font_25{};
} // namespace INTERNATIONAL
