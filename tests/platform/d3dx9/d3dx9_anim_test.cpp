// D3DX animation: keyframed sets and their playback types, the compressed form, and the controller's tracks,
// keyed events, callback keys and the mix into its outputs.
#include "platform/d3dx9/d3dx9anim.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/win32/comref.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace d3dx9_anim_test {

namespace {

template <class T> using Ref = ComRef<T>;

// A set of one animation "bone": translation x from 0 at tick 0 to 10 at tick 100 (100 ticks a second, so a
// period of one second), a quarter turn about y over the same time.
Ref<ID3DXKeyframedAnimationSet> Slide(D3DXPLAYBACK_TYPE playback, const char* name = "slide",
                                      std::vector<D3DXKEY_CALLBACK> callbacks = {}) {
    Ref<ID3DXKeyframedAnimationSet> set;
    EXPECT_EQ(D3DXCreateKeyframedAnimationSet(name, 100, playback, 1, UINT(callbacks.size()),
                                              callbacks.data(), set.out()),
              S_OK);
    D3DXKEY_VECTOR3 move[2] = {{0, D3DXVECTOR3(0, 0, 0)}, {100, D3DXVECTOR3(10, 0, 0)}};
    D3DXQUATERNION quarter;
    D3DXVECTOR3 axis(0, 1, 0);
    D3DXQuaternionRotationAxis(&quarter, &axis, 3.14159265f / 2);
    D3DXKEY_QUATERNION turn[2] = {{0, D3DXQUATERNION(0, 0, 0, 1)}, {100, quarter}};
    EXPECT_EQ(set->RegisterAnimationSRTKeys("bone", 0, 2, 2, nullptr, turn, move, nullptr), S_OK);
    return set;
}

struct Counter final : ID3DXAnimationCallbackHandler {
    std::vector<std::pair<UINT, LPVOID>> calls;
    HRESULT HandleCallback(UINT track, LPVOID data) override {
        calls.push_back({track, data});
        return S_OK;
    }
};

} // namespace

TEST(AnimationSet, SamplesKeysAndMapsPositionsByPlaybackType) {
    struct Case {
        D3DXPLAYBACK_TYPE playback;
        double position, periodic;
    } cases[] = {
        {D3DXPLAY_LOOP, 0.25, 0.25},     {D3DXPLAY_LOOP, 1.25, 0.25}, {D3DXPLAY_LOOP, -0.25, 0.75},
        {D3DXPLAY_ONCE, 1.25, 1.0},      {D3DXPLAY_ONCE, -1, 0},      {D3DXPLAY_PINGPONG, 1.25, 0.75},
        {D3DXPLAY_PINGPONG, 2.25, 0.25},
    };
    for (const Case& c : cases) {
        Ref<ID3DXKeyframedAnimationSet> set = Slide(c.playback);
        EXPECT_DOUBLE_EQ(set->GetPeriod(), 1.0);
        EXPECT_NEAR(set->GetPeriodicPosition(c.position), c.periodic, 1e-9)
            << c.playback << " " << c.position;
    }
    Ref<ID3DXKeyframedAnimationSet> set = Slide(D3DXPLAY_LOOP);
    D3DXVECTOR3 s, t;
    D3DXQUATERNION r;
    ASSERT_EQ(set->GetSRT(0.5, 0, &s, &r, &t), S_OK);
    EXPECT_FLOAT_EQ(t.x, 5.0f);
    EXPECT_EQ(s, D3DXVECTOR3(1, 1, 1));               // no scale keys
    EXPECT_NEAR(r.y, std::sin(3.14159265 / 8), 1e-5); // half of the quarter turn
    UINT index = 9;
    EXPECT_EQ(set->GetAnimationIndexByName("bone", &index), S_OK);
    EXPECT_EQ(index, 0u);
    EXPECT_NE(set->GetAnimationIndexByName("other", &index), S_OK);
}

TEST(AnimationSet, CompressedSetsKeepTheKeysAndTakeCallbackKeys) {
    Ref<ID3DXKeyframedAnimationSet> source = Slide(D3DXPLAY_LOOP);
    Ref<ID3DXBuffer> data;
    ASSERT_EQ(source->Compress(D3DXCOMPRESS_DEFAULT, 0, nullptr, data.out()), S_OK);
    int marker = 0;
    D3DXKEY_CALLBACK keys[2] = {{90, nullptr}, {30, &marker}};
    Ref<ID3DXCompressedAnimationSet> set;
    ASSERT_EQ(D3DXCreateCompressedAnimationSet("slide", 100, D3DXPLAY_ONCE, data.p, 2, keys, set.out()),
              S_OK);
    EXPECT_EQ(set->GetPlaybackType(), D3DXPLAY_ONCE);
    EXPECT_DOUBLE_EQ(set->GetPeriod(), 1.0);
    D3DXVECTOR3 t;
    set->GetSRT(0.5, 0, nullptr, nullptr, &t);
    EXPECT_FLOAT_EQ(t.x, 5.0f);
    ASSERT_EQ(set->GetNumCallbackKeys(), 2u);
    D3DXKEY_CALLBACK back[2];
    set->GetCallbackKeys(back);
    EXPECT_EQ(back[0].Time, 30.0f); // in time order
    EXPECT_EQ(back[0].pCallbackData, &marker);
    // The same keys come back out.
    Ref<ID3DXBuffer> again;
    ASSERT_EQ(set->GetCompressedData(again.out()), S_OK);
    ASSERT_EQ(again->GetBufferSize(), data->GetBufferSize());
    EXPECT_EQ(std::memcmp(again->GetBufferPointer(), data->GetBufferPointer(), data->GetBufferSize()), 0);
    // Bytes that are not a set's keys are refused.
    Ref<ID3DXBuffer> junk;
    D3DXCreateBuffer(3, junk.out());
    Ref<ID3DXCompressedAnimationSet> refused;
    EXPECT_NE(D3DXCreateCompressedAnimationSet("x", 100, D3DXPLAY_LOOP, junk.p, 0, nullptr, refused.out()),
              S_OK);
}

// Key counts are checked against the bytes that follow them, also when two counts together pass 32 bits.
TEST(AnimationSet, CompressedKeysLongerThanTheirBytesAreRefused) {
    struct Case {
        uint32_t scales, rotations, translations;
    };
    for (const Case c : {Case{0xFFFFFFFFu, 0, 1}, Case{0x80000000u, 0, 0x80000000u}, Case{2, 0, 0},
                         Case{0, 0x0CCCCCCDu, 0}}) {
        SCOPED_TRACE(testing::Message() << c.scales << " " << c.rotations << " " << c.translations);
        std::vector<uint8_t> bytes;
        for (uint32_t v : {1u, 1u}) // one animation, a name of one byte
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(v >> (8 * i)));
        bytes.push_back('b');
        for (uint32_t v : {c.scales, c.rotations, c.translations})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(v >> (8 * i)));
        bytes.resize(bytes.size() + 16, 0); // one key's worth
        Ref<ID3DXBuffer> data;
        ASSERT_EQ(D3DXCreateBuffer(DWORD(bytes.size()), data.out()), S_OK);
        std::memcpy(data->GetBufferPointer(), bytes.data(), bytes.size());
        Ref<ID3DXCompressedAnimationSet> set;
        EXPECT_NE(D3DXCreateCompressedAnimationSet("x", 100, D3DXPLAY_LOOP, data.p, 0, nullptr, set.out()), S_OK);
    }
}

TEST(AnimationController, MixesTracksIntoOutputsAndKeysWeightsAndEnables) {
    Ref<ID3DXAnimationController> c;
    ASSERT_EQ(D3DXCreateAnimationController(4, 4, 2, 8, c.out()), S_OK);
    Ref<ID3DXKeyframedAnimationSet> slide = Slide(D3DXPLAY_LOOP);
    Ref<ID3DXKeyframedAnimationSet> still;
    D3DXCreateKeyframedAnimationSet("still", 100, D3DXPLAY_LOOP, 1, 0, nullptr, still.out());
    D3DXKEY_VECTOR3 at[2] = {{0, D3DXVECTOR3(0, 4, 0)}, {100, D3DXVECTOR3(0, 4, 0)}};
    still->RegisterAnimationSRTKeys("bone", 0, 0, 2, nullptr, nullptr, at, nullptr);
    ASSERT_EQ(c->RegisterAnimationSet(slide.p), S_OK);
    ASSERT_EQ(c->RegisterAnimationSet(still.p), S_OK);
    EXPECT_NE(c->RegisterAnimationSet(slide.p), S_OK); // once
    D3DXMATRIX bone, untouched;
    D3DXMatrixIdentity(&bone);
    D3DXMatrixIdentity(&untouched);
    ASSERT_EQ(c->RegisterAnimationOutput("bone", &bone, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(c->RegisterAnimationOutput("other", &untouched, nullptr, nullptr, nullptr), S_OK);

    c->SetTrackAnimationSet(0, slide.p);
    c->SetTrackEnable(0, TRUE);
    c->AdvanceTime(0.5, nullptr);
    EXPECT_NEAR(bone._41, 5.0f, 1e-5);
    EXPECT_NEAR(bone._13, -1.0f * std::sin(3.14159265f / 4), 1e-5); // turned an eighth about y
    EXPECT_EQ(untouched._41, 0.0f);

    // Fade to the still set over 0.5 s: halfway the two mix equally; the old track disables at the end.
    c->SetTrackAnimationSet(1, still.p);
    c->SetTrackEnable(1, TRUE);
    c->SetTrackWeight(1, 0);
    c->SetTrackSpeed(0, 0);
    const double now = c->GetTime();
    EXPECT_NE(c->KeyTrackWeight(0, 0, now, 0.5, D3DXTRANSITION_LINEAR), 0u);
    EXPECT_NE(c->KeyTrackWeight(1, 1, now, 0.5, D3DXTRANSITION_LINEAR), 0u);
    EXPECT_NE(c->KeyTrackEnable(0, FALSE, now + 0.5), 0u);
    c->AdvanceTime(0.25, nullptr);
    D3DXTRACK_DESC d0, d1;
    c->GetTrackDesc(0, &d0);
    c->GetTrackDesc(1, &d1);
    EXPECT_NEAR(d0.Weight, 0.5f, 1e-6);
    EXPECT_NEAR(d1.Weight, 0.5f, 1e-6);
    EXPECT_NEAR(bone._41, 2.5f, 1e-4);
    EXPECT_NEAR(bone._42, 2.0f, 1e-4);
    c->AdvanceTime(0.25, nullptr);
    c->GetTrackDesc(0, &d0);
    EXPECT_FALSE(d0.Enable);
    EXPECT_NEAR(bone._42, 4.0f, 1e-5);

    // Unkeyed events never run; a full event list answers no handle.
    EXPECT_NE(c->KeyTrackSpeed(1, 3, c->GetTime() + 1, 0, D3DXTRANSITION_LINEAR), 0u);
    EXPECT_EQ(c->UnkeyAllTrackEvents(1), S_OK);
    c->AdvanceTime(2, nullptr);
    c->GetTrackDesc(1, &d1);
    EXPECT_EQ(d1.Speed, 1.0f);
    for (int i = 0; i < 8; ++i)
        c->KeyTrackEnable(0, TRUE, 100 + i);
    EXPECT_EQ(c->KeyTrackEnable(0, TRUE, 200), 0u);
    EXPECT_EQ(c->KeyTrackEnable(5, TRUE, 0), 0u); // no such track
}

TEST(AnimationController, CallbackKeysFireOnceAsTheTrackPassesThemAlsoAcrossWraps) {
    int a = 0, b = 0;
    struct Case {
        D3DXPLAYBACK_TYPE playback;
        double start, step;
        int steps;
        std::vector<LPVOID> expected;
    } cases[] = {
        // Keys at 0.3 s (a) and 0.9 s (b) of a one-second set.
        {D3DXPLAY_LOOP, 0.0, 0.5, 1, {&a}},
        {D3DXPLAY_LOOP, 0.8, 0.6, 1, {&b, &a}}, // 0.8 -> 1.4 wraps: b, then a of the next lap
        {D3DXPLAY_LOOP, 0.8, 0.1, 6, {&b, &a}}, // small steps across the wrap: still once each
        {D3DXPLAY_ONCE, 0.8, 1.0, 2, {&b}},     // a set played once does not come round again
        {D3DXPLAY_PINGPONG, 0.0, 2.0, 1, {&a, &b, &b, &a}},
    };
    for (const Case& k : cases) {
        Ref<ID3DXBuffer> data;
        Slide(D3DXPLAY_LOOP)->Compress(0, 0, nullptr, data.out());
        D3DXKEY_CALLBACK keys[2] = {{30, &a}, {90, &b}};
        Ref<ID3DXCompressedAnimationSet> set;
        ASSERT_EQ(D3DXCreateCompressedAnimationSet("keys", 100, k.playback, data.p, 2, keys, set.out()),
                  S_OK);
        Ref<ID3DXAnimationController> c;
        D3DXCreateAnimationController(1, 1, 2, 4, c.out());
        c->RegisterAnimationSet(set.p);
        c->SetTrackAnimationSet(1, set.p);
        c->SetTrackEnable(1, TRUE);
        c->SetTrackPosition(1, k.start);
        Counter counter;
        for (int i = 0; i < k.steps; ++i)
            c->AdvanceTime(k.step, &counter);
        std::vector<LPVOID> seen;
        for (auto& [track, data] : counter.calls) {
            EXPECT_EQ(track, 1u);
            seen.push_back(data);
        }
        EXPECT_EQ(seen, k.expected) << k.playback << " from " << k.start;
    }
}

TEST(AnimationController, ClonesShareSetsAndTakeNewOutputsByName) {
    Ref<ID3DXAnimationController> c;
    D3DXCreateAnimationController(2, 2, 2, 4, c.out());
    Ref<ID3DXKeyframedAnimationSet> slide = Slide(D3DXPLAY_LOOP);
    c->RegisterAnimationSet(slide.p);
    D3DXMATRIX first, second;
    D3DXMatrixIdentity(&first);
    D3DXMatrixIdentity(&second);
    c->RegisterAnimationOutput("bone", &first, nullptr, nullptr, nullptr);
    c->SetTrackAnimationSet(0, slide.p);
    c->SetTrackEnable(0, TRUE);
    Ref<ID3DXAnimationController> copy;
    ASSERT_EQ(c->CloneAnimationController(2, 2, 2, 4, copy.out()), S_OK);
    EXPECT_EQ(copy->GetNumAnimationSets(), 1u);
    ASSERT_EQ(copy->RegisterAnimationOutput("bone", &second, nullptr, nullptr, nullptr), S_OK);
    copy->AdvanceTime(0.5, nullptr);
    EXPECT_NEAR(second._41, 5.0f, 1e-5);
    EXPECT_EQ(first._41, 0.0f); // the source's frames stay as they were
    EXPECT_EQ(c->UnregisterAnimationSet(slide.p), S_OK);
    EXPECT_EQ(c->GetNumAnimationSets(), 0u);
}

} // namespace d3dx9_anim_test
