// The menu framework's shared services: rounding, font descriptions from text styles, and the advance
// registry's walk when members come and go during it.
#include "ui/menu2/BaseContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace MenuLock_test {

namespace {

TEST(MenuRound, HalvesGoAwayFromZero) {
    for (auto [in, out] : {std::pair{-2.5f, -3.0f}, {2.5f, 3.0f}, {2.49f, 2.0f}, {-0.4f, 0.0f}, {0.5f, 1.0f}})
        EXPECT_EQ(menu2::Round(in), out) << in;
    EXPECT_EQ(menu2::RoundPoint(1.5f, -1.5f), D3DXVECTOR2(2.0f, -2.0f));
}

TEST(MenuFonts, StyleChoosesTheDescriptionAndSetsSizeAndFlags) {
    menu2::SFontStyle style;
    style.fontSet = 0;
    style.size = 33;
    style.extraFlags = 0x400;
    const auto& set = *menu2::GetFontSet(0);
    for (auto [v1, v2, index] :
         {std::tuple{false, false, 2}, {true, false, 3}, {false, true, 0}, {true, true, 1}}) {
        style.variant1 = v1;
        style.variant2 = v2;
        const INTERNATIONAL::font_description d = menu2::FontDescriptionFor(style);
        EXPECT_EQ(d.logfont.lfHeight, 33);
        EXPECT_EQ(d.logfont.lfWeight, set.records[index].logfont.lfWeight) << index;
        EXPECT_EQ(d.logfont.lfQuality, set.records[index].logfont.lfQuality) << index;
        EXPECT_EQ(d.flags, (set.records[index].flags & 3u) | 0x400u);
    }
    EXPECT_EQ(menu2::GetFontSet(42), menu2::GetFontSet(1));
    EXPECT_EQ(menu2::GetFontSet(-1), &INTERNATIONAL::message_font());
}

struct Member : menu2::CAdvancable {
    explicit Member(std::vector<int>* log, int id) : log(log), id(id) {
        menu2::CAdvancables::Instance().Add(this);
    }
    void Advance(double) override {
        log->push_back(id);
        if (on_advance)
            on_advance();
    }
    std::vector<int>* log;
    int id;
    std::function<void()> on_advance;
};

TEST(MenuAdvancables, NewestFirstOncePerFrameEvenWhenAMemberDestroysAnother) {
    std::vector<int> log;
    auto a = std::make_unique<Member>(&log, 1);
    auto b = std::make_unique<Member>(&log, 2);
    auto c = std::make_unique<Member>(&log, 3);
    auto d = std::make_unique<Member>(&log, 4);
    EXPECT_FALSE(menu2::CAdvancables::Instance().Add(b.get())); // already a member
    EXPECT_FALSE(menu2::CAdvancables::Instance().Add(nullptr));
    menu2::CAdvancables::Instance().AdvanceAll(0.1);
    EXPECT_EQ(log, (std::vector<int>{4, 3, 2, 1}));

    // 3 destroys 4 (already advanced) and 1 (not yet) and adds 5: the walk starts over, 5 and 2 advance once.
    std::unique_ptr<Member> e;
    c->on_advance = [&] {
        d.reset();
        a.reset();
        if (!e)
            e = std::make_unique<Member>(&log, 5);
    };
    log.clear();
    menu2::CAdvancables::Instance().AdvanceAll(0.1);
    EXPECT_EQ(log, (std::vector<int>{4, 3, 5, 2}));
    c->on_advance = nullptr;
    log.clear();
    menu2::CAdvancables::Instance().AdvanceAll(0.1);
    EXPECT_EQ(log, (std::vector<int>{5, 3, 2}));
}

TEST(MenuStamps, CountersSkipZero) {
    EXPECT_EQ(menu2::NextStamp(-1), 1);
    EXPECT_EQ(menu2::NextStamp(0x7FFFFFFF), int32_t(0x80000000));
    EXPECT_EQ(menu2::NextStamp(5), 6);
}

} // namespace

} // namespace MenuLock_test
