// What exists before the entry point runs: the language applied to the process, the early font
// descriptions, the screen and memory defaults. The program calls StaticInitialise first thing in main;
// other modules set up their own globals with their code.
#pragma once

#include "qlib/FontDesc.h"
#include "platform/windows.h"

#include <cstdint>
#include <string>

namespace quillon {

// Screen size used by the drawing code, copied from the design size.
extern int32_t screen_width;
extern int32_t screen_height;

// 1 when the total physical memory is at least 1 GiB.
extern uint32_t large_memory;
// Byte budget of the image cache.
extern uint64_t image_cache_budget;

// The large-memory rule.
uint32_t large_memory_flag(uint64_t total_physical);
// 512 MiB when the process's virtual memory exceeds 0x9FFFFFFF bytes, else 256 MiB; lowered to an eighth of
// the physical memory when that is smaller; at least 128 MiB.
uint64_t compute_image_cache_budget(uint64_t total_physical, uint64_t total_virtual);

// The installed locale that the language's runtime locale names map to.
extern std::string runtime_locale;      // for "ENU_USA.1252"
extern std::string runtime_locale_utf8; // for "ENU_USA.UTF8"

// Applies the language to the process: thread locale, the ANSI code page, the language folder of file
// resolution, the character-type locale.
void apply_language(const INTERNATIONAL::LocalizeInfoEx& info);

// Runs every step once; later calls do nothing (until a test makes a new language object: then the steps run
// again for it).
void StaticInitialise();

} // namespace quillon

namespace INTERNATIONAL {
// A copy of the first interface font description, and of the message font description with height 25;
// both filled by StaticInitialise.
extern font_description first_interface_font;
extern font_description message_font_25;
} // namespace INTERNATIONAL
