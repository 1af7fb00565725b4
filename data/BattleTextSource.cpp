#include "data/BattleTextSource.h"
#include "qlib/HookRegistry.h"

namespace quillon::data {

namespace {
battle_text_source_t no_texts;
battle_text_source_t* installed = nullptr;
QUILLON_HOOK("data", "set_battle_texts", installed, installed = nullptr);
} // namespace

battle_text_source_t& battle_texts() {
    return installed ? *installed : no_texts;
}

void set_battle_texts(battle_text_source_t* source) {
    installed = source;
}

} // namespace quillon::data
