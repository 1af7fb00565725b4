#include "script/scenario/ScenarioServices.h"

#include "app/ShellServices.h"
#include "script/scenario/ScenarioSprite.h"

namespace {
ScenarioServices g_services;
ScenarioHooks g_scenario_services_hooks;
ScenarioSpriteFactory g_sprites;
int g_spriteGeneration = 0;
} // namespace

void SetScenarioServices(ScenarioServices services) {
    g_services = std::move(services);
}

ScenarioServices& GetScenarioServices() {
    return g_services;
}

void SetScenarioHooks(ScenarioHooks hooks) {
    g_scenario_services_hooks = std::move(hooks);
}

ScenarioHooks& GetScenarioHooks() {
    return g_scenario_services_hooks;
}

void SetScenarioSpriteFactory(ScenarioSpriteFactory factory) {
    g_sprites = std::move(factory);
    ++g_spriteGeneration;
}

int ScenarioSpriteGeneration() {
    return g_spriteGeneration;
}

std::unique_ptr<IScenarioSprite> CreateScenarioSprite(const char16_t* name) {
    return g_sprites.create ? g_sprites.create(name) : nullptr;
}

bool ScenarioSpriteExists(const char16_t* name) {
    return g_sprites.exists && g_sprites.exists(name);
}

namespace scenario {

DWORD backgroundColour = 0xFF000000;

void PlaySound(const char* name) {
    if (g_services.playSound)
        g_services.playSound(name);
    else
        ShellServices().PlayMenuSound(name);
}

bool BacklogOpen() {
    return g_services.backlogOpen && g_services.backlogOpen();
}

bool VoicesEmpty() {
    return !g_services.voicesEmpty || g_services.voicesEmpty();
}

bool VoicePlaying() {
    return g_services.voicePlaying && g_services.voicePlaying();
}

} // namespace scenario
