// Puppet events fired on a model puppet: sounds (voices from "*" names), callbacks to the owner, dust and
// smoke at a locater scaled by the puppet, and accessories shown for the running motion.
#include "battle/interface/puppet/event_t.h"
#include "battle/interface/puppet/implement_t.h"

#include "effects/catalog/EffectCatalog.h"
#include "tests/battle/interface/puppet/PuppetFixture.h"
#include "tests/support/effects/RecordingCatalog.h"

#include <string>
#include <vector>

namespace PuppetEvents_test {

namespace {

using namespace quillon::puppet;

std::vector<std::string>& Played() {
    static std::vector<std::string> played;
    return played;
}

void Record(const char16_t* name, float volume) {
    std::string text;
    for (const char16_t* p = name; *p; ++p)
        text += char(*p);
    Played().push_back(text + "@" + effecttest::RecordingCatalog::Number(volume));
}

class PuppetEventsTest : public puppettest::PuppetWorld {
  protected:
    void SetUp() override {
        PuppetWorld::SetUp();
        Played().clear();
        set_sound_player_for_testing(&Record);
        catalog.makeEffects = false;
        SetEffectCatalog(&catalog);
        puppet = puppettest::MakeBodyOf('M', u"ENEMY\\BEAST", 1.5f);
    }
    void TearDown() override {
        puppet.reset();
        SetEffectCatalog(nullptr);
        set_sound_player_for_testing(nullptr);
        PuppetWorld::TearDown();
    }
    puppet_t* Owner() { return reinterpret_cast<puppet_t*>(&owner_mark); }

    effecttest::RecordingCatalog catalog;
    std::shared_ptr<implement_t> puppet;
    int owner_mark = 0;
};

TEST_F(PuppetEventsTest, SoundsPlayByNameAndVoicesKeepTheirStar) {
    sound_t sound;
    sound.name = wide_t(u"se001");
    sound.volume = 0.5f;
    sound.fire(nullptr, *puppet);
    sound.name = wide_t(u"*La0001");
    sound.volume = 1.0f;
    sound.fire(Owner(), *puppet);
    sound.name = wide_t();
    sound.fire(Owner(), *puppet);
    EXPECT_EQ(Played(), (std::vector<std::string>{"se001@0.5", "*La0001@1"}));
}

TEST_F(PuppetEventsTest, CallbacksReachTheOwnerOnlyWhenBothExist) {
    callback_t call;
    call.id = 7;
    call.value = 2.5;
    std::vector<std::string> seen;
    call.fire(Owner(), *puppet); // no callback installed
    puppet->event_callback = [&](puppet_t* owner, uint32_t id, double value) {
        seen.push_back(std::to_string(owner == Owner()) + " " + std::to_string(id) + " " +
                       effecttest::RecordingCatalog::Number(value));
    };
    call.fire(nullptr, *puppet); // the owner is gone
    call.fire(Owner(), *puppet);
    EXPECT_EQ(seen, (std::vector<std::string>{"1 7 2.5"}));
}

TEST_F(PuppetEventsTest, SmokeSpawnsAtTheLocaterScaledByThePuppet) {
    smoke_t smoke;
    smoke.locater = 0; // "TIP": HandL_TIP at (1, 2, 0)
    smoke.size = 2.0f;
    smoke.fire(nullptr, *puppet);
    smoke.variant = true;
    puppet->horizontal_factor = 2.0f;
    smoke.fire(nullptr, *puppet);
    // Scale 1.5 x factor 1 x size 2 = 3, then x 2 for the wider puppet.
    EXPECT_EQ(catalog.calls, (std::vector<std::string>{"SpawnDustPuffs(P, 3)", "BuildDustSmoke(P, 6)"}));
    ASSERT_EQ(catalog.requests.size(), 2u);
    EXPECT_EQ(catalog.requests[0].position, D3DXVECTOR3(1, 2, 0));
    EXPECT_EQ(catalog.interfaceFlags, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(effectInterfaceFlag, 0);
    // No locater under the index, or an index past the names: nothing.
    for (uint32_t index : {1u, 2u, 0xFFFFFFFFu}) {
        smoke.locater = index;
        smoke.fire(nullptr, *puppet);
    }
    EXPECT_EQ(catalog.calls.size(), 2u);
}

TEST_F(PuppetEventsTest, AccessoriesShowForTheRunningMotion) {
    show_accessory_t show;
    show.slot = 3;
    puppet->player.reset();
    show.fire(nullptr, *puppet); // no motion runs
    EXPECT_EQ(puppet->motion_scope(), nullptr);

    puppet->player = std::make_shared<implement_t::player_t>();
    puppet->accessories = std::make_unique<std::vector<std::shared_ptr<implement_t::accessory_t>>>(4);
    auto accessory =
        std::make_shared<implement_t::accessory_t>(3, wide_t(u"PROP"), puppet->find_locater_at(0));
    (*puppet->accessories)[3] = accessory;
    show.translation = D3DXVECTOR3(1, 0, 0);
    show.fire(nullptr, *puppet);
    implement_t::motion_scope_t* scope = puppet->motion_scope();
    ASSERT_NE(scope, nullptr);
    ASSERT_EQ(scope->accessory_tokens.size(), 4u);
    EXPECT_TRUE(scope->accessory_tokens[3]);
    ASSERT_TRUE(accessory->transform);
    EXPECT_EQ(accessory->transform[0]._41, 1.0f);
    EXPECT_EQ(accessory->show_tokens.size(), 1u);

    // A second show in the same motion keeps the first transform.
    show.translation = D3DXVECTOR3(5, 0, 0);
    show.fire(nullptr, *puppet);
    EXPECT_EQ(accessory->transform[0]._41, 1.0f);
    EXPECT_EQ(accessory->show_tokens.size(), 1u);

    // A hide drops the motion's token; the next show applies its own transform, and a neutral one none.
    hide_accessory_t hide;
    hide.slot = 3;
    hide.fire(nullptr, *puppet);
    EXPECT_TRUE(accessory->show_tokens[0].expired());
    show.fire(nullptr, *puppet);
    EXPECT_EQ(accessory->transform[0]._41, 5.0f);
    EXPECT_EQ(accessory->show_tokens.size(), 1u) << "expired tokens at the end are dropped first";
    hide.fire(nullptr, *puppet);
    show_accessory_t plain;
    plain.slot = 3;
    plain.fire(nullptr, *puppet);
    EXPECT_FALSE(accessory->transform);

    // The tokens go with the motion.
    EXPECT_FALSE(accessory->show_tokens.back().expired());
    puppet->player.reset();
    EXPECT_TRUE(accessory->show_tokens.back().expired());

    // Slots past the accessories and slot "none" change nothing.
    puppet->player = std::make_shared<implement_t::player_t>();
    show.slot = 9;
    show.fire(nullptr, *puppet);
    EXPECT_EQ(puppet->motion_scope()->accessory_tokens.size(), 10u);
    show.slot = 0xFFFFFFFF;
    show.fire(nullptr, *puppet);
    EXPECT_EQ(puppet->motion_scope()->accessory_tokens.size(), 10u);
}

} // namespace

} // namespace PuppetEvents_test
