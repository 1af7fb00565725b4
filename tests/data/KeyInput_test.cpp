// The key configuration's per-frame tests over the input state: the key, mouse and pad predicates, the
// device-permission pair, the shared-key records frame by frame, the walkers and the key screen's check.
#include "data/InputPredicates.h"
#include "data/KeyConfig.h"

#include "app/DIApplication.h"
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace KeyInput_test {

using quillon::data::device_pair_t;
using quillon::data::KEYCFG;
using press_t = KEYCFG::overlapable_t::press_t;
namespace data = quillon::data;

namespace {

constexpr device_pair_t both{true, true};

class KeyInput : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(DIApplication::Initialize(), S_OK);
        in = DIApplication::Get();
        config = KEYCFG::defaults();
    }
    void TearDown() override { DIApplication::Release(); }

    // One frame of input: the current state becomes the previous one; then exactly these keys (virtual-key
    // codes), pad buttons (indexes 0-127) and mouse buttons are down.
    void Frame(std::initializer_list<UINT> keys, std::initializer_list<UINT> pad = {},
               std::initializer_list<UINT> mouse = {}) {
        std::copy(std::begin(in->keys_), std::end(in->keys_), std::begin(in->previousKeys_));
        in->previousPad_ = in->pad_state_;
        in->previousMouse_ = in->mouse_state_;
        std::fill(std::begin(in->keys_), std::end(in->keys_), BYTE(0));
        std::fill(std::begin(in->pad_state_.js.rgbButtons), std::end(in->pad_state_.js.rgbButtons), BYTE(0));
        std::fill(std::begin(in->mouse_state_.buttons), std::end(in->mouse_state_.buttons), BYTE(0));
        for (UINT k : keys)
            in->keys_[k] = 0x80;
        for (UINT b : pad)
            in->pad_state_.js.rgbButtons[b] = 0x80;
        for (UINT b : mouse)
            in->mouse_state_.buttons[b] = 0x80;
    }
    // A pad with a trigger held (the pad flags are not 0).
    void HoldTrigger() {
        in->xinput_ = new XInputPad{};
        in->xinput_->current.buttonWord = 1u << 16;
    }
    static press_t Poll(KEYCFG::overlapable_t& b, device_pair_t pair = both, bool force = false) {
        press_t out{true, true};
        return b.poll_press(out, pair, force);
    }
    static std::vector<uint16_t> States(const KEYCFG::overlapable_t& b) {
        std::vector<uint16_t> out;
        for (const auto& r : b.keyboard_overlaps)
            out.push_back(r->state);
        for (const auto& r : b.pad_overlaps)
            out.push_back(100 + r->state);
        return out;
    }

    DIApplication* in = nullptr;
    KEYCFG config;
};

} // namespace

TEST_F(KeyInput, PredicatesReadTheCurrentAndPreviousStates) {
    const KEYCFG::overlapable_t shift = KEYCFG::overlapable_t::of(VK_LSHIFT, -1);
    const KEYCFG::overlapable_t key_a = KEYCFG::overlapable_t::of('A', 6); // pad button 7
    KEYCFG::overlapable_t pad_zero, pad_negative;
    pad_zero.binding = 'B';
    pad_negative.binding = 'B' | 0xFD00u; // a pad byte of -3

    Frame({VK_RSHIFT, 'A'}, {6, 0, 2}, {1});
    EXPECT_TRUE(data::binding_key_held(shift)) << "the right Shift holds a left-Shift binding";
    EXPECT_TRUE(data::binding_key_pressed(shift)) << "through its twin's edge";
    EXPECT_TRUE(data::binding_held(1, VK_LSHIFT));
    EXPECT_FALSE(data::binding_held(1, 0)) << "key 0 is no key";
    EXPECT_TRUE(data::binding_pressed(key_a, 1));
    EXPECT_TRUE(data::binding_pressed(key_a, 2));
    EXPECT_FALSE(data::binding_pressed(key_a, 3)) << "no third device";
    EXPECT_FALSE(data::binding_held(-1, 'A'));
    EXPECT_TRUE(data::binding_held(2, 7));
    for (const KEYCFG::overlapable_t* b : {&pad_zero, &pad_negative}) {
        EXPECT_FALSE(data::binding_held(2, b->pad_button()));
        EXPECT_FALSE(data::binding_pad_pressed(*b));
    }
    EXPECT_FALSE(data::binding_held(2, -3));
    EXPECT_FALSE(data::pad_button_down(128));
    EXPECT_TRUE(data::pad_button_down(2));

    Frame({VK_RSHIFT}, {0});
    EXPECT_TRUE(data::binding_key_held(shift));
    EXPECT_FALSE(data::binding_key_pressed(shift)) << "held, not new";
    EXPECT_TRUE(data::key_released('A'));
    EXPECT_FALSE(data::key_released(VK_RSHIFT));
    EXPECT_FALSE(data::key_released(256));
    EXPECT_TRUE(data::mouse_released(1));
    EXPECT_FALSE(data::mouse_released(0));
    EXPECT_FALSE(data::mouse_released(8));
    EXPECT_TRUE(data::pad_button_released(6));
    EXPECT_FALSE(data::pad_button_released(0));
    EXPECT_FALSE(data::binding_pad_pressed(key_a));

    DIApplication::Release();
    EXPECT_FALSE(data::binding_key_held(shift)) << "no input layer, nothing held";
    EXPECT_FALSE(data::key_released('A'));
    EXPECT_EQ(device_pair_t::from(true).pad, true);
    ASSERT_EQ(DIApplication::Initialize(), S_OK);
    in = DIApplication::Get();
}

TEST_F(KeyInput, ThePadIsAllowedOnlyWithTheKeyboardAndWithoutPadFlags) {
    struct Case {
        bool keyboard, trigger;
        device_pair_t expect;
    } cases[] = {{true, false, {true, true}},
                 {false, false, {false, false}},
                 {true, true, {true, false}},
                 {false, true, {false, false}}};
    for (const Case& c : cases) {
        if (c.trigger)
            HoldTrigger();
        const device_pair_t pair = device_pair_t::from(c.keyboard);
        EXPECT_EQ(pair.keyboard, c.expect.keyboard) << c.keyboard << c.trigger;
        EXPECT_EQ(pair.pad, c.expect.pad) << c.keyboard << c.trigger;
        delete in->xinput_;
        in->xinput_ = nullptr;
    }
    // A pad binding is not polled while a trigger is held; the keyboard still is.
    HoldTrigger();
    Frame({VK_RETURN}, {0});
    EXPECT_EQ(Poll(config.action_2, device_pair_t::from(true)), (press_t{true, false}));
    Frame({}, {});
    Frame({}, {0});
    EXPECT_EQ(Poll(config.action_2, device_pair_t::from(true)), (press_t{false, false}));
    EXPECT_EQ(Poll(config.action_2, both), (press_t{true, false}));
}

TEST_F(KeyInput, AKeyNobodySharesFiresOnItsPress) {
    Frame({VK_RETURN});
    EXPECT_EQ(Poll(config.action_2), (press_t{true, false}));
    Frame({VK_RETURN});
    EXPECT_EQ(Poll(config.action_2), (press_t{false, false})) << "held is no press";
    Frame({}, {0}); // pad button 1
    EXPECT_EQ(Poll(config.action_2), (press_t{true, false}));
    Frame({VK_RETURN});
    EXPECT_EQ(Poll(config.action_2, {false, true}), (press_t{false, false})) << "the keyboard is not allowed";
    Frame({});
    Frame({VK_RETURN});
    EXPECT_EQ(Poll(config.action_2, both, true), (press_t{true, false}));
}

// Bindings 3 (stay modifier) and 7 (menu) share Space and pad button 3 by default: one record each.
TEST_F(KeyInput, ASharedKeyFiresOnItsReleaseForTheFirstPollOnly) {
    KEYCFG::overlapable_t& stay = config.action_3;
    KEYCFG::overlapable_t& menu = config.action_7;
    ASSERT_EQ(stay.keyboard_overlaps.size(), 1u);
    ASSERT_EQ(stay.keyboard_overlaps[0], menu.keyboard_overlaps[0]);
    ASSERT_EQ(stay.pad_overlaps[0], menu.pad_overlaps[0]);

    struct Step {
        std::initializer_list<UINT> keys;
        std::initializer_list<UINT> pad;
        press_t stay, menu;
        std::vector<uint16_t> states; // after both polls: keyboard record, then pad record + 100
    };
    const press_t none{false, false}, fired{true, true};
    const Step steps[] = {
        {{}, {}, none, none, {0, 100}},          {{VK_SPACE}, {}, none, none, {1, 100}}, // armed
        {{VK_SPACE}, {}, none, none, {1, 100}},                                          // waits while held
        {{}, {}, fired, none, {0, 100}},         // the release fires the first poll only
        {{}, {}, none, none, {0, 100}},          // and nothing after
        {{}, {2}, none, none, {0, 101}},         // the pad button arms its record
        {{}, {2}, none, none, {0, 101}},         // a pad record in state 1 waits while held
        {{}, {}, fired, none, {0, 100}},         // and fires on the release
        {{VK_SPACE}, {2}, none, none, {1, 101}}, // both arm
        {{}, {2}, fired, none, {0, 101}},        // one release fires; the pad button still held arms again
        {{}, {}, fired, none, {0, 100}},         // so its own release fires as well
    };
    int n = 0;
    for (const Step& s : steps) {
        Frame(s.keys, s.pad);
        EXPECT_EQ(Poll(stay), s.stay) << "step " << n;
        EXPECT_EQ(Poll(menu), s.menu) << "step " << n;
        EXPECT_EQ(States(stay), s.states) << "step " << n;
        ++n;
    }
}

TEST_F(KeyInput, ASharedKeyUsedByAFailedTestFiresNothingOnItsRelease) {
    KEYCFG::overlapable_t& stay = config.action_3;
    KEYCFG::overlapable_t& menu = config.action_7;
    struct Case {
        const char* name;
        bool pad; // the pad button 3 is held, else Space
        bool (*test)(KEYCFG::overlapable_t&);
    } cases[] = {
        {"pressed_consuming of a held key", false,
         [](KEYCFG::overlapable_t& b) { return b.pressed_consuming(both); }},
        {"pressed_consuming of a held button", true,
         [](KEYCFG::overlapable_t& b) { return b.pressed_consuming(both); }},
        {"held_by_device on the pad, not allowed", true,
         [](KEYCFG::overlapable_t& b) {
             return b.held_by_device(2, {true, false}, false);
         }},
        {"held_by_device on the keyboard, not allowed", false,
         [](KEYCFG::overlapable_t& b) {
             return b.held_by_device(1, {false, true}, false);
         }},
        {"held_by_device on either device, neither allowed", false,
         [](KEYCFG::overlapable_t& b) {
             return b.held_by_device(-1, {false, false}, false);
         }},
    };
    for (const Case& c : cases) {
        auto hold = [&] { c.pad ? Frame({}, {2}) : Frame({VK_SPACE}); };
        auto record = [&] { return (c.pad ? stay.pad_overlaps : stay.keyboard_overlaps)[0]->state; };
        Frame({});
        hold();
        Poll(stay); // arms the record
        ASSERT_EQ(record(), 1) << c.name;
        hold();
        EXPECT_FALSE(c.test(menu)) << c.name;
        EXPECT_EQ(record(), 2) << c.name;
        Frame({});
        EXPECT_EQ(Poll(stay), (press_t{false, false})) << c.name;
        EXPECT_EQ(Poll(menu), (press_t{false, false})) << c.name;
        EXPECT_EQ(record(), 0) << c.name << ": idle once released";
    }
    // Tests that answer true use nothing.
    Frame({});
    Frame({VK_SPACE});
    EXPECT_TRUE(menu.pressed_consuming(both));
    EXPECT_EQ(stay.keyboard_overlaps[0]->state, 0);
    EXPECT_TRUE(menu.held_by_device(-1, both, false));
    EXPECT_TRUE(menu.held_by_device(1, {false, false}, true)) << "forced";
    EXPECT_EQ(stay.keyboard_overlaps[0]->state, 0);
    Frame({}, {2});
    EXPECT_TRUE(menu.held_by_device(-1, both, false)) << "the pad holds it";
    EXPECT_FALSE(menu.held_by_device(-1, {true, false}, false));
    EXPECT_EQ(States(stay), (std::vector<uint16_t>{0, 102})) << "the held pad button is used";
}

TEST_F(KeyInput, AForcedPollFiresAtOnceAndIdlesEveryRecord) {
    KEYCFG::overlapable_t& stay = config.action_3;
    stay.set_overlap_states(-1, 2);
    EXPECT_EQ(States(stay), (std::vector<uint16_t>{2, 102}));
    stay.set_overlap_states(1, 1);
    EXPECT_EQ(States(stay), (std::vector<uint16_t>{1, 102}));
    Frame({VK_SPACE}, {2});
    EXPECT_EQ(Poll(stay, both, true), (press_t{true, false}));
    EXPECT_EQ(States(stay), (std::vector<uint16_t>{0, 100}));
}

TEST_F(KeyInput, UpdateOverlapsArmsHeldRecordsOrResetsThem) {
    KEYCFG::overlapable_t& stay = config.action_3;
    struct Case {
        int device;
        bool allowed, reset;
        std::initializer_list<UINT> keys;
        uint16_t before;
        std::vector<uint16_t> after;
    } cases[] = {
        {1, true, false, {VK_SPACE}, 0, {1, 100}},  {1, true, false, {VK_SPACE}, 2, {2, 102}},
        {1, false, false, {VK_SPACE}, 2, {0, 102}}, {1, true, false, {}, 2, {0, 102}},
        {1, true, true, {VK_SPACE}, 2, {0, 102}},   {2, true, false, {}, 1, {1, 100}},
    };
    for (const Case& c : cases) {
        Frame(c.keys);
        stay.set_overlap_states(-1, c.before);
        stay.update_overlaps(c.device, c.allowed, c.reset);
        EXPECT_EQ(States(stay), c.after) << c.device << c.allowed << c.reset << c.before;
    }
}

TEST_F(KeyInput, RearmingMarksSharedKeysStillHeldAsUsed) {
    // Home moves from binding 8 to the fast-forward binding 1 as well: a second shared key.
    config.action_1.binding = VK_HOME;
    config.rebuild_overlaps();
    ASSERT_EQ(config.action_1.keyboard_overlaps.size(), 1u);
    ASSERT_TRUE(config.action_6.keyboard_overlaps.empty()) << "6a and 6b are one action: nothing shared";

    // Space and Home held when the input phase opens: their releases fire nothing.
    Frame({VK_SPACE, VK_HOME});
    EXPECT_FALSE(config.rearm_all(true));
    EXPECT_EQ(States(config.action_3), (std::vector<uint16_t>{2, 100}));
    EXPECT_EQ(States(config.actions_8_9.first), (std::vector<uint16_t>{2}));
    Frame({});
    for (KEYCFG::overlapable_t* b :
         {&config.action_3, &config.action_7, &config.action_1, &config.actions_8_9.first})
        EXPECT_FALSE(Poll(*b).fired);

    // Keys not held go idle, records already used stay used, and without the keyboard nothing is used.
    config.action_3.set_overlap_states(-1, 1);
    config.action_1.set_overlap_states(-1, 2);
    Frame({VK_SPACE});
    EXPECT_FALSE(data::rearm_binding(false, config.action_3));
    EXPECT_EQ(States(config.action_3), (std::vector<uint16_t>{0, 100}));
    config.rearm_all(true);
    EXPECT_EQ(States(config.action_3), (std::vector<uint16_t>{2, 100}));
    EXPECT_EQ(States(config.action_1), (std::vector<uint16_t>{2})) << "Home is up, but the record was used";
    HoldTrigger();
    Frame({}, {2});
    config.action_3.set_overlap_states(-1, 0);
    config.rearm_all(true);
    EXPECT_EQ(States(config.action_3), (std::vector<uint16_t>{0, 100})) << "the pad is not allowed";
}

TEST_F(KeyInput, TheKeyScreensCheck) {
    struct Case {
        int32_t id;
        uint32_t key;
        KEYCFG::assignment_t expect;
    } cases[] = {
        {103, VK_SPACE, {0, {}}},
        {103, VK_BACK, {0, {}}},
        {100, VK_ESCAPE, {0, {}}},
        {2, VK_UP, {1, {51}}},
        {2, 0, {-1, {}}},
        {2, VK_F1, {0, {}}},
        {2, VK_F15, {0, {}}},
        {2, VK_F16, {1, {}}},
        {2, VK_APPS, {0, {}}},
        {2, 0x15, {0, {}}},
        {2, 0x1A, {0, {}}},
        {2, 0x1B, {0, {}}},
        {2, 0x1C, {1, {}}},
        {2, 0x1F, {0, {}}},
        {2, VK_LBUTTON, {0, {}}},
        {2, VK_RBUTTON, {0, {}}},
        {2, VK_CANCEL, {1, {}}},
        {2, VK_MBUTTON, {0, {}}},
        {2, VK_XBUTTON2, {0, {}}},
        {2, VK_LWIN, {0, {}}},
        {2, VK_MENU, {0, {}}},
        {2, VK_RMENU, {0, {}}},
        {2, VK_CAPITAL, {0, {}}},
        {2, VK_SNAPSHOT, {0, {}}},
        {2, VK_SCROLL, {0, {}}},
        {2, VK_PAUSE, {0, {}}},
        {2, VK_NUMLOCK, {0, {}}},
        {2, VK_SLEEP, {0, {}}},
        {2, 0xA6, {0, {}}},
        {2, 0xB7, {0, {}}},
        {2, 0xB8, {1, {}}},
        {2, VK_SPACE, {1, {3}}},
        {3, VK_SPACE, {1, {}}},
        {7, VK_SPACE, {1, {}}},
        {1, VK_SPACE, {1, {3}}},
        {8, VK_SPACE, {1, {7}}},
        {20, VK_SPACE, {1, {3, 7}}},
        {109, '2', {1, {101}}},
        {5, VK_TAB, {1, {6}}},
        {6, VK_TAB, {1, {}}},
        {20, VK_TAB, {1, {6}}},
        {12, VK_DELETE, {1, {13}}},
        {4, VK_RETURN, {1, {2}}},
        {9, VK_RETURN, {1, {}}},
        {4, VK_LEFT, {1, {50}}},
        {101, VK_DOWN, {1, {53, 100}}},
        {1, VK_LCONTROL, {1, {}}},
        {1, 'Q', {1, {}}},
    };
    config.number_keys[0].binding = VK_DOWN; // shortcut 1 on a direction key
    for (const Case& c : cases) {
        const KEYCFG::assignment_t got = config.check_key_assignment(c.id, c.key);
        EXPECT_EQ(got.status, c.expect.status) << c.id << " " << c.key;
        EXPECT_EQ(got.conflicts, c.expect.conflicts) << c.id << " " << c.key;
    }
    config.spare_keys = 'W' | uint32_t('W') << 24;
    EXPECT_EQ(config.check_key_assignment(2, 'W'), (KEYCFG::assignment_t{1, {54, 57}}));
}

TEST_F(KeyInput, ConflictsAskTheGroupsOfTheAskingAction) {
    // Binding 12 takes Space too, and pad button 3 goes to the second shortcut.
    config.action_12.binding = VK_SPACE;
    config.number_keys[1].binding = '2' | 3u << 8;
    struct Case {
        int device;
        int32_t id;
        uint32_t code;
        std::vector<int32_t> expect;
    } cases[] = {
        {1, 3, VK_SPACE, {}},           // ids 1-5: the first group only
        {1, 5, VK_SPACE, {3}},          //
        {1, 6, VK_SPACE, {7, 12}},      // 6-14: the second group only
        {1, 14, VK_SPACE, {7, 12}},     //
        {1, 105, VK_SPACE, {7, 12}},    // shortcuts as the second group
        {1, 50, VK_SPACE, {3, 7, 12}},  // any other: both
        {1, 0, VK_SPACE, {3, 7, 12}},   //
        {1, 110, VK_SPACE, {3, 7, 12}}, //
        {2, 1, 3, {3}},                 // pad buttons as stored (1-based)
        {2, 12, 3, {7, 101}},           //
        {2, 99, 4, {6}},                // both bindings under id 6 count once
        {2, 99, 0, {}},                 // "none" conflicts with nothing
        {1, 99, 0, {}},                 //
        {3, 99, VK_SPACE, {}},          // no such device
    };
    for (const Case& c : cases) {
        std::vector<int32_t> out;
        EXPECT_EQ(config.conflicts_of(out, c.device, c.id, c.code), c.expect.empty()) << c.id;
        EXPECT_EQ(out, c.expect) << c.device << " " << c.id << " " << c.code;
    }
    // The list given is sorted and cleaned along with what is found.
    std::vector<int32_t> out = {109, 7, 52, 7, 3};
    EXPECT_FALSE(config.conflicts_of(out, 1, 3, VK_SPACE));
    EXPECT_EQ(out, (std::vector<int32_t>{7, 52, 109}));

    std::vector<int32_t> using_space = {42};
    config.entries_using(1, VK_SPACE, using_space);
    EXPECT_EQ(using_space, (std::vector<int32_t>{42, 7, 12})) << "appended in binding order";
}

} // namespace KeyInput_test
