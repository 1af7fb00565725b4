#include "battle/system/btCampLink.h"
#include "qlib/HookRegistry.h"

namespace quillon::battle {

namespace {

camp_link_t g_no_camp;
camp_link_t* g_link = &g_no_camp;

} // namespace

camp_link_t& camp_link() {
    return *g_link;
}

void set_camp_link(camp_link_t* link) {
    g_link = link ? link : &g_no_camp;
}
QUILLON_HOOK("battle", "set_camp_link", g_link != &g_no_camp, g_link = &g_no_camp);

} // namespace quillon::battle
