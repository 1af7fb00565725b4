// The effect factory with a recording catalog: ids without entries, shared entries, argument recipes,
// returned main effects, the front ends and the empty catalog's log.
#include "effects/EffectRequest.h"
#include "effects/catalog/EffectCatalog.h"
#include "tests/support/effects/EffectFixture.h"
#include "tests/support/effects/RecordingCatalog.h"

#include <string>
#include <vector>

namespace EffectFactory_test {

namespace {

using effecttest::EffectTest;
using effecttest::Probe;

using effecttest::RecordingCatalog;

class EffectFactoryTest : public effecttest::EffectRowsTest {
  protected:
    // The last call of a request of the id.
    std::string CallOf(int id) {
        catalog.Clear();
        CreateEffect(Request(id));
        return catalog.calls.empty() ? "" : catalog.calls.back();
    }
};

TEST_F(EffectFactoryTest, IdsWithoutEntriesMakeNothing) {
    const size_t before = CEffectTable::Get().Count();
    for (int id : {0, -1, 106, 108, 109, 732, 0x10000}) {
        EXPECT_EQ(CreateEffect(Request(id)), nullptr) << id;
        EXPECT_TRUE(catalog.calls.empty()) << id;
    }
    EXPECT_EQ(CEffectTable::Get().Count(), before);
    EXPECT_EQ(device().Count(""), 0u);
}

TEST_F(EffectFactoryTest, RowsPassTheRequestFieldsTheirRecipeNames) {
    const struct {
        int id;
        const char* call;
    } cases[] = {
        {3, "SpawnEffect3(P, 1.5)"},
        {12, "SpawnEffect12(P, 1.5)"},
        {161, "SpawnEffect12(P, 1.5)"},
        {163, "SpawnEffect18(P, 1.5)"},
        {432, "SpawnEffect430b(P, 1.5)"},
        {4, "SpawnEffect4(P)"},
        {13, "SpawnEffect13(P, 1.5, 2.5)"},
        {96, "SpawnEffect96(R)"},
        {142, "SpawnEffect96(R)"},
        {384, "SpawnEffect104(R)"},
        {189, "SpawnEffect189(P, 1.5, 0.25)"},
        {199, "SpawnEffect199(P, 1.5, 2.5, 0.25)"},
        {5, "SpawnEffect5(P, 1.5, 7)"},
        {701, "SpawnEffect701(P, 1.5, 2.5, 7)"},
        {407, "SpawnEffect407(P, 7)"},
        {408, "SpawnEffect407(P, 7)"},
        {444, "SpawnEffect444(P, 2.5, 1.5)"},
        {604, "SpawnEffect604(P, 0.25)"},
        {26, "SpawnEffect26(P, 0.5)"},
        {314, "SpawnEffect314(P, 3)"},
        {514, "SpawnEffect26(P, 1.5)"},
        {731, "SpawnEffect731(P, 1.5)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallOf(c.id), c.call) << c.id;
    // The request reaches the catalog unchanged.
    CreateEffect(Request(96));
    EXPECT_EQ(catalog.requests.back().id, 96);
    EXPECT_EQ(catalog.requests.back().target, D3DXVECTOR3(4, 5, 6));
}

TEST_F(EffectFactoryTest, OnlyReturningRowsHandBackTheirEffect) {
    for (int id : {96, 98, 130, 711}) {
        CEffect* e = CreateEffect(Request(id));
        EXPECT_NE(e, nullptr) << id;
    }
    for (int id : {3, 12, 701}) {
        EXPECT_EQ(CreateEffect(Request(id)), nullptr) << id << ": the effect lives in the table only";
    }
    catalog.makeEffects = false;
    EXPECT_EQ(CreateEffect(Request(130)), nullptr) << "a spawner that returns null";
}

TEST_F(EffectFactoryTest, FrontEndsFillTheRequest) {
    const D3DXVECTOR3 at(7, 8, 9), target(1, 1, 1);
    PlayEffect(12, &at);
    ASSERT_EQ(catalog.requests.size(), 1u);
    const SEffectRequest& plain = catalog.requests.back();
    EXPECT_EQ(plain.position, at);
    EXPECT_EQ(plain.scale.x, 1.0f);
    EXPECT_EQ(plain.startTime, 0.0);
    EXPECT_EQ(plain.direction, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(plain.variant, 0);
    EXPECT_EQ(plain.value, 0u);
    EXPECT_EQ(plain.value2, 0u);
    PlayEffectAt(12, &at, 2.0f, nullptr);
    EXPECT_EQ(catalog.requests.back().target, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(catalog.requests.back().scale.x, 2.0f);
    PlayEffectAt(12, &at, 2.0f, &target);
    EXPECT_EQ(catalog.requests.back().target, target);

    // An unregistered main effect through a front end is returned unchanged and noted once per id.
    catalog.registerMode = 0;
    CEffect* loose = PlayEffect(96, &at);
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(loose->flags & EFFECT_REGISTERED);
    delete loose;
    delete PlayEffect(96, &at);
    EXPECT_EQ(log.text().find("effect 96"), log.text().rfind("effect 96")) << log.text();
    EXPECT_NE(log.text().find("effect 96"), std::string::npos);
}

TEST_F(EffectFactoryTest, TheEmptyCatalogLogsOncePerOperation) {
    SetEffectCatalog(nullptr);
    const D3DXVECTOR3 at(0, 0, 0);
    EXPECT_EQ(PlayEffect(3, &at), nullptr);
    EXPECT_EQ(PlayEffect(3, &at), nullptr);
    EXPECT_EQ(PlayEffect(96, &at), nullptr);
    const std::string text = log.text();
    EXPECT_EQ(text.find("SpawnEffect3 "), text.rfind("SpawnEffect3 ")) << text;
    EXPECT_NE(text.find("SpawnEffect96"), std::string::npos);
    EXPECT_EQ(CatalogOpName(CatalogOp::Count), std::string("?"));
}

} // namespace

} // namespace EffectFactory_test
