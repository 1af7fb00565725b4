#include "battle/api/ApiFloor.h"

#include "battle/logic/btFloor.h"
#include "battle/logic/btFloorQueries.h"
#include "battle/logic/btFloorRewards.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "qlib/IntegerConversion.h"
#include "qlib/basic_string.h"

#include <cmath>
#include <string>

using namespace quillon;
using namespace quillon::battle;

namespace {

// A number from the scripts as an integer (NaN and values out of range give 0x80000000).
int32_t api_floor_whole(double v) {
    return truncate_to_int32(v);
}

// A script coordinate as a grid coordinate: 2 more, except the unset value.
int32_t api_floor_grid_coordinate(double v) {
    const int32_t c = api_floor_whole(v);
    return c == INT32_MIN ? c : c + 2;
}

const char* name_or_nil(const std::u16string& name) {
    if (name.empty())
        return nullptr;
    return wstring_t(name.c_str(), int32_t(name.size())).to_multibyte();
}

} // namespace

double api_BTL_InitFloor(double id, double maze_flag, double value, bool flag) {
    return init_floor(api_floor_whole(id), api_floor_whole(maze_flag), api_floor_whole(value), flag);
}

bool api_BTL_NextFloor(bool first, bool second, bool third) {
    return next_floor(first, second, third);
}

double api_BTL_FindEntryFloorSerial(double id) {
    return find_entry_floor_serial(api_floor_whole(id));
}

const char* api_BTL_GetFloorName(double serial) {
    return name_or_nil(floor_name(api_floor_whole(serial)));
}

const char* api_BTL_GetFloorNameEx(double serial) {
    return name_or_nil(floor_name_ex(api_floor_whole(serial)));
}

double api_BTL_GetTerrain(double serial) {
    return floor_terrain_id(api_floor_whole(serial));
}

double api_Btl_GetOppositeDir(double x, double z, double race) {
    return opposite_direction(current_battle(), api_floor_grid_coordinate(x), api_floor_grid_coordinate(z),
                              api_floor_whole(race));
}

bool api_BTL_LoadStratum(bool flag) {
    system_t* battle = current_battle();
    return battle && battle->load_stratum(flag);
}

bool api_BTL_LoadRawStratum(double number, const char* name, bool flag) {
    system_t* battle = current_battle();
    return battle && battle->load_numbered_floor(0, api_floor_whole(number),
                                                 name ? std::string(name) : std::string(), 2, flag);
}

double api_BTL_AddRewardItem(double x, double y, double direction, double special, double kotodama,
                             bool exclude) {
    system_t* battle = current_battle();
    if (!battle)
        return 0;
    return logic::add_reward_items(*battle, {api_floor_grid_coordinate(x), api_floor_grid_coordinate(y)},
                                   api_floor_whole(direction), api_floor_whole(kotodama), exclude,
                                   std::isnan(special) ? 0.0f : float(special));
}

double api_BTL_PopupKotodama(double number, double group, bool log) {
    system_t* battle = current_battle();
    const int32_t g = api_floor_whole(group);
    std::shared_ptr<unit::player_unit_t> player = battle ? battle->player() : nullptr;
    if (g == 0 || !player)
        return 0;
    const int32_t n = api_floor_whole(number);
    battle->popup_kotodama(n == 0 ? 0 : kotodama_text_id(n, g), log, player->area.low);
    return 0;
}

double api_BTL_PopupYoukon(double amount, bool log) {
    system_t* battle = current_battle();
    const int32_t a = api_floor_whole(amount);
    std::shared_ptr<unit::player_unit_t> player = battle ? battle->player() : nullptr;
    if (a < 1 || !player)
        return 0;
    battle->popup_youkon(a, log, player->area.low);
    return 0;
}
