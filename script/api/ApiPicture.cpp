#include "qlib/IntegerConversion.h"
#include "script/LuaCall.h"
#include "script/api/ApiBodies.h"
#include "script/scenario/PictureCommands.h"
#include "script/scenario/ScenarioServices.h"

#include <cmath>
#include <cstdint>

using quillon::truncate_to_int32;

namespace {

std::u16string Wide(const char* text) {
    return text ? std::u16string(ToWideChar(text)) : std::u16string();
}

// A colour word given as a Lua number (0xFF000000 arrives above the int32 range).
uint32_t ColourWord(double v) {
    if (std::isnan(v) || v < -2147483648.0 || v > 4294967295.0)
        return 0;
    return (uint32_t)(int64_t)v;
}

} // namespace

void api_layer(const char* picture, const char* name, double a, double r, double g, double b, double priority,
               double width, double height) {
    scenario::LayerCommand(Wide(picture), Wide(name), truncate_to_int32(a), truncate_to_int32(r),
                           truncate_to_int32(g), truncate_to_int32(b), truncate_to_int32(priority), width,
                           height);
}

void api_sprite(const char* file, const char* name, const char* animation, double x, double y, double flags) {
    scenario::SpriteCommand(Wide(file), Wide(name), animation ? animation : "", x, y,
                            truncate_to_int32(flags));
}

void api_effect(double type, double x, double y, double c1, double c2, double c3, double c4, double extra,
                double duration, const char* name) {
    scenario::EffectCommand(truncate_to_int32(type), x, y, truncate_to_int32(c1), truncate_to_int32(c2),
                            truncate_to_int32(c3), truncate_to_int32(c4), truncate_to_int32(extra), duration,
                            Wide(name));
}

void api_patch(const char* picture, const char* name, double x, double y) {
    scenario::PatchCommand(Wide(picture), Wide(name), truncate_to_int32(x), truncate_to_int32(y));
}

double api_preload_animepage(const char* picture, const char* name, double x, double y) {
    return scenario::PreloadAnimePage(Wide(picture), Wide(name), truncate_to_int32(x), truncate_to_int32(y));
}

void api_apply_animepage(const char* name, double page) {
    scenario::ApplyAnimePageCommand(Wide(name), truncate_to_int32(page));
}

void api_setanime(const char* name, const char* animation, const char* definition) {
    scenario::SetAnimeCommand(Wide(name), animation ? animation : "", definition ? definition : "");
}

void api_playanime(const char* name, const char* animation) {
    scenario::PlayAnimeCommand(Wide(name), animation ? animation : "");
}

void api_trans(const char* name, const char* mask, double value) {
    scenario::TransCommand(Wide(name), Wide(mask), (float)value);
}

void api_setbgcolor(double colour) {
    scenario::backgroundColour = ColourWord(colour);
}

void api_curtain(bool closing, double seconds) {
    scenario::CurtainCommand(closing, seconds);
}

void api_clear(const char* name) {
    scenario::ClearCommand(Wide(name));
}

void api_block_thumbnail(const char* name, bool flag) {
    scenario::BlockThumbnailCommand(Wide(name), flag);
}
