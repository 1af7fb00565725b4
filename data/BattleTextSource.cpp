#include "data/BattleTextSource.h"
#include "qlib/HookRegistry.h"

namespace quillon::data {

namespace {
battle_text_source_t no_texts;
battle_text_source_t* battle_text_source_installed = nullptr;
QUILLON_HOOK("data", "set_battle_texts", battle_text_source_installed,
             battle_text_source_installed = nullptr);
} // namespace

battle_text_source_t& battle_texts() {
    return battle_text_source_installed ? *battle_text_source_installed : no_texts;
}

void set_battle_texts(battle_text_source_t* source) {
    battle_text_source_installed = source;
}

} // namespace quillon::data
