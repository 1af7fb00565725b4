// The efftest program's picker bench over a recording catalog: typed ids and Return make one request at the
// character, F5 repeats and F6/F7 step, a handed-back effect runs on the bench, follows the character and
// goes at the next request; and the program's command line.
#include "tools/efftest/EffTestPlayer.h"

#include "effects/EffectRequest.h"
#include "effects/catalog/EffectCatalog.h"
#include "tests/tools/efftest/BenchFixture.h"
#include "tools/efftest/EffTestProgram.h"

#include <cstring>

namespace EffTestPlayer_test {

namespace {

using namespace lumenta;
using efftest::FakeInput;
using efftest::NextInputFrame;

// An effect a catalog call makes, that notes where it is and when it goes.
class Made : public CEffect {
  public:
    explicit Made(int registerMode) : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, registerMode) {
        ++alive;
    }
    ~Made() override {
        --alive;
        ++gone;
    }
    bool Update(double) override {
        ++updates;
        return true;
    }
    void SetPosition(const D3DXVECTOR3* p) override { at = *p; }
    static int alive, gone;
    int updates = 0;
    D3DXVECTOR3 at{0, 0, 0};
};
int Made::alive = 0, Made::gone = 0;

// Records the requests that reach it and makes an effect for every call: registered as the catalog's builders
// register theirs, except for a row that hands its effect back (id 96), which gets it unregistered.
class Recording : public IEffectCatalog {
  public:
    CEffect* Call(CatalogOp, const SEffectRequest& request, std::span<const CatalogArg>) override {
        requests.push_back(request);
        last = new Made(request.id == 96 ? 0 : 1);
        return last;
    }
    std::vector<SEffectRequest> requests;
    Made* last = nullptr;
};

class PickerTest : public efftest::BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        for (const char* f :
             {"mesh/map/demo01.x", "mesh/map/demo01.txt", "mesh/map/demo01_env.txt", "mesh/map/demo01wayB.x"})
            efftest::CopyDemoFile(folder.dir(), f);
        efftest::WriteCharacterSprite(folder.dir(), "hero", {"STAND", "RUN"});
        SetEffectCatalog(&catalog);
        PickerSettings settings;
        settings.scale = 2.0f;
        settings.variant = 3;
        settings.value = 7;
        settings.distance = 0;
        SetPickerSettings(settings);
        SetEffTestFactory(&MakeEffTestPlayer);
        process = new EffTestProc();
        bench = static_cast<EffTestPlayer*>(process->game.get());
        ASSERT_TRUE(bench->Setup(u"map\\demo01", u"hero")) << log.text();
        bench->player.lock()->SetPosition(1, 0, 2);
        bench->player.lock()->SetYaw(1.5707964f);
    }
    void TearDown() override {
        while (CProcess* p = GetTopProcess())
            delete p;
        SetEffTestFactory(nullptr);
        SetPickerSettings({});
        SetEffectCatalog(nullptr);
        BenchTest::TearDown();
        EXPECT_EQ(Made::alive, 0);
    }
    void Type(int key) {
        FakeInput().keys[key] = 0x80;
        bench->Update(1.0 / 60);
        NextInputFrame();
        FakeInput().keys[key] = 0;
        bench->Update(1.0 / 60);
        NextInputFrame();
    }

    Recording catalog;
    EffTestProc* process = nullptr;
    EffTestPlayer* bench = nullptr;
};

TEST_F(PickerTest, TypedDigitsAndReturnMakeOneRequestAtTheCharacter) {
    Type('7');
    Type('0');
    Type('2');
    EXPECT_EQ(bench->digits, "702");
    EXPECT_TRUE(catalog.requests.empty());
    Type(VK_RETURN);
    ASSERT_EQ(catalog.requests.size(), 1u);
    const SEffectRequest& q = catalog.requests[0];
    EXPECT_EQ(q.id, 702);
    EXPECT_EQ(q.position, D3DXVECTOR3(1, 0, 2));
    EXPECT_NEAR(q.target.x, 21, 1e-4); // 20 ahead along the facing (+x)
    EXPECT_NEAR(q.target.z, 2, 1e-4);
    EXPECT_FLOAT_EQ(q.direction.x, 1.5707964f);
    EXPECT_EQ(q.scale.x, 2.0f);
    EXPECT_EQ(q.variant, 3);
    EXPECT_EQ(q.value, 7u);
    EXPECT_TRUE(bench->digits.empty());
    EXPECT_EQ(bench->lastId, 702);
    EXPECT_NE(bench->overlay.find(u"effect 702"), std::u16string::npos);
}

TEST_F(PickerTest, BackspaceAndTheFunctionKeys) {
    Type('9');
    Type('9');
    Type(VK_BACK);
    Type('6');
    Type(VK_RETURN);
    Type(VK_F5);
    Type(VK_F7);
    Type(VK_F6);
    Type(VK_F6);
    std::vector<int32_t> ids;
    for (const SEffectRequest& q : catalog.requests)
        ids.push_back(q.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{96, 96, 97, 96, 95}));
    // Stepping wraps round the id range.
    bench->lastId = kEffectIdCount;
    Type(VK_F7);
    EXPECT_EQ(bench->lastId, 1);
    Type(VK_F6);
    EXPECT_EQ(bench->lastId, kEffectIdCount);
}

TEST_F(PickerTest, AHandedBackEffectRunsFollowsAndGoesAtTheNextRequest) {
    bench->Play(96); // a row that hands its effect back
    Made* first = catalog.last;
    const int goneBefore = Made::gone;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(bench->held.get(), first);
    EXPECT_TRUE(first->flags & EFFECT_REGISTERED);
    bench->player.lock()->SetPosition(4, 0, 5);
    bench->Update(1.0 / 60);
    EXPECT_GT(first->updates, 0);
    EXPECT_EQ(first->at, D3DXVECTOR3(4, 0, 5));
    const int alive = Made::alive;
    bench->Play(96);
    EXPECT_EQ(Made::gone, goneBefore + 1); // the first went, the second came
    EXPECT_EQ(Made::alive, alive);
    EXPECT_EQ(bench->held.get(), catalog.last);
}

TEST_F(PickerTest, TheStartIdPlaysOnceTheBenchIsOnTop) {
    PickerSettings settings;
    settings.startId = 55;
    settings.distance = 33;
    SetPickerSettings(settings);
    auto* script = new CProcess("Script");
    bench->Update(1.0 / 60);
    EXPECT_TRUE(catalog.requests.empty()); // the scenario player is on top
    MoveProcessToTop(process);
    bench->Update(1.0 / 60);
    ASSERT_EQ(catalog.requests.size(), 1u);
    EXPECT_EQ(catalog.requests[0].id, 55);
    EXPECT_FLOAT_EQ(FieldEnvironment().cameraValues.distance, 33.0f);
    bench->Update(1.0 / 60);
    EXPECT_EQ(catalog.requests.size(), 1u);
    EXPECT_EQ(bench->frames, 2);
    EXPECT_NEAR(bench->sincePlay, 2.0 / 60, 1e-9);
    (void)script;
}

TEST(EffTestArguments, TheCommandLine) {
    EffTestOptions o;
    std::string error;
    ASSERT_TRUE(ParseEffTestArguments({"--id", "36", "--value", "1.5", "--value2", "i:3", "--variant", "-2",
                                       "--scale", "0.5", "--shot", "/tmp/a.png", "--after", "2", "--step",
                                       "0.02", "--distance", "0"},
                                      &o, &error))
        << error;
    EXPECT_EQ(o.picker.startId, 36);
    float f;
    std::memcpy(&f, &o.picker.value, 4);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(o.picker.value2, 3u);
    EXPECT_EQ(o.picker.variant, -2);
    EXPECT_EQ(o.picker.scale, 0.5f);
    EXPECT_EQ(o.shot, "/tmp/a.png");
    EXPECT_EQ(o.after, 2.0);
    EXPECT_EQ(o.picker.fixedStep, 0.02);
    EXPECT_EQ(o.picker.distance, 0.0f);
    EXPECT_EQ(o.frames, -1);

    const std::vector<std::vector<std::string>> bad = {
        {"--id"},           {"--id", "0"},        {"--id", "732"},    {"--id", "x"},
        {"--value", "x"},   {"--value", "i:1.5"}, {"--scale", "nan"}, {"--step", "0"},
        {"--frames", "-1"}, {"--after", "-1"},    {"--bogus"},        {"--variant", "99999999999"},
    };
    for (const auto& args : bad) {
        error.clear();
        EXPECT_FALSE(ParseEffTestArguments(args, &o, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
    uint32_t bits = 0;
    EXPECT_TRUE(ParseRequestWord("f:2", &bits));
    std::memcpy(&f, &bits, 4);
    EXPECT_EQ(f, 2.0f);
    EXPECT_TRUE(ParseRequestWord("-7", &bits));
    EXPECT_EQ(int32_t(bits), -7);
    EXPECT_TRUE(ParseRequestWord("2e1", &bits));
    std::memcpy(&f, &bits, 4);
    EXPECT_EQ(f, 20.0f);
}

} // namespace

} // namespace EffTestPlayer_test
