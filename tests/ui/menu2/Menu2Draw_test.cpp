// The grid menu's drawing on the recording fake device: the draw hooks, the mask pass, caption positions when
// scrolled, arrow buttons and scroll bars by group and scroll state, restored device states; the default item
// draw's layout cache and the hover balloon with its anchor.
#include "ui/menu2/Menu2.h"

#include "tests/support/ui/Menu2Fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace Menu2Draw_test {

namespace {

using namespace menu2;

class Menu2DrawTest : public uitest::Menu2Test {
  protected:
    void Record(CMenu2& menu) {
        menu.onDrawItem = [this](const CMenu2&, const CMenu2Item::SDrawParam& p) { drawn.push_back(p); };
    }
    std::vector<CMenu2Item::SDrawParam> drawn;
};

TEST_F(Menu2DrawTest, DrawBeginCanSuppressEverythingAndTheMaskPassDrawsNoItems) {
    auto menu = Menu(2, 3);
    Record(*menu);
    int ends = 0;
    menu->onDrawEnd = [&](const CMenu2&, bool) { ++ends; };
    menu->onDrawBegin = [](const CMenu2&, bool) { return false; };
    device().ClearCalls();
    menu->Draw(false);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(ends, 0) << "not even the end hook";
    EXPECT_EQ(device().Count("Draw"), 0u);

    menu->onDrawBegin = {};
    menu->Draw(true);
    EXPECT_TRUE(drawn.empty()) << "the mask pass draws the frame and decorations only";
    EXPECT_EQ(ends, 1);
    menu->Draw(false);
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[0].position, (Grid{0, 0}));
    EXPECT_FLOAT_EQ(drawn[4].x, 250);
    EXPECT_FLOAT_EQ(drawn[4].y, 74);
    EXPECT_FLOAT_EQ(drawn[4].width, 150);
    EXPECT_FLOAT_EQ(drawn[4].height, 24);
}

TEST_F(Menu2DrawTest, CaptionsCountFromZeroWhenScrolledAndShortColumnsDrawNothing) {
    auto menu = Menu(4, 20, 300, 240);
    menu->SetCellSize({100, 0}); // four columns of 100 in a 300-wide view
    for (unsigned c = 0; c < 4; ++c)
        menu->SetColumnCaption(CMenu2Item(0, uitest::Label(int(c), -1)), c);
    menu->currentColumn = 2;
    menu->Items().resize(2);
    menu->currentColumn = 0;
    menu->SetScroll(100, 48);
    Record(*menu);
    menu->Draw(false);
    std::vector<Grid> captions, bodyColumn2;
    for (const auto& p : drawn) {
        if (p.position.y == -1)
            captions.push_back(p.position);
        if (p.position.x == 2 && p.position.y >= 0)
            bodyColumn2.push_back(p.position);
    }
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions[0], (Grid{0, -1})) << "the first drawn caption counts from 0";
    EXPECT_EQ(drawn.front().position, (Grid{1, 2})) << "body items keep their real cells";
    EXPECT_TRUE(bodyColumn2.empty()) << "column 2 is shorter than the first visible row";
}

TEST_F(Menu2DrawTest, ArrowButtonsFollowTheScrollAndTheGroupButBarsStay) {
    auto menu = Menu(1, 20);
    CWidgets::GetInstance().NewGroup(menu.get());
    CWidgets::GetInstance().GetFront(); // the registry orders its groups
    ASSERT_TRUE(menu->groupActive);
    menu->PrepareDraw();
    EXPECT_TRUE(menu->verticalBarShown);
    EXPECT_FALSE(menu->buttonShown[0]) << "at the top: no up button";
    EXPECT_TRUE(menu->buttonShown[2]);
    menu->SetWrap(false, true);
    menu->PrepareDraw();
    EXPECT_TRUE(menu->buttonShown[0]) << "wrapping rows show both";
    auto front = Menu(1, 2);
    CWidgets::GetInstance().NewGroup(front.get());
    CWidgets::GetInstance().GetFront();
    ASSERT_FALSE(menu->groupActive);
    menu->PrepareDraw();
    EXPECT_FALSE(menu->buttonShown[0] || menu->buttonShown[1] || menu->buttonShown[2] ||
                 menu->buttonShown[3]);
    EXPECT_TRUE(menu->verticalBarShown) << "bars stay while the group is inactive";
}

TEST_F(Menu2DrawTest, DrawingLeavesTheDeviceStatesAsItFoundThem) {
    auto menu = Menu(2, 20);
    auto& d = device();
    const D3DRENDERSTATETYPE seeded[] = {D3DRS_ALPHAREF,  D3DRS_ZWRITEENABLE,      D3DRS_ALPHATESTENABLE,
                                         D3DRS_ALPHAFUNC, D3DRS_SCISSORTESTENABLE, D3DRS_DESTBLEND};
    DWORD value = 0x31;
    for (D3DRENDERSTATETYPE s : seeded)
        d.SetRenderState(s, value++);
    d.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    d.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
    const auto before = d.renderStates;
    const auto samplers = d.samplerStates;
    menu->Draw(true);
    menu->Draw(false);
    for (D3DRENDERSTATETYPE s : seeded)
        EXPECT_EQ(d.renderStates[s], before.at(s)) << "render state " << s;
    for (DWORD filter : {DWORD(D3DSAMP_MINFILTER), DWORD(D3DSAMP_MAGFILTER)}) {
        const std::pair<DWORD, DWORD> key{0, filter};
        EXPECT_EQ(d.samplerStates[key], samplers.at(key)) << "sampler state " << filter;
    }
}

TEST_F(Menu2DrawTest, TheDefaultDrawKeepsALayoutCacheUnlessTopAlignedAlone) {
    auto menu = Menu(1, 1);
    CMenu2Item item(0, u"Potion");
    CMenu2Item::SDrawParam p;
    std::shared_ptr<D3DFont> font = menu->GetFont();
    ASSERT_TRUE(font);
    p.font = font.get();
    p.item = &item;
    p.width = 150;
    p.height = 24;
    CMenu2Item::CDefaultDraw draw;
    draw(*menu, p);
    ASSERT_TRUE(item.drawCache);
    STextLayoutCache* cache = item.drawCache.get();
    draw(*menu, p);
    EXPECT_EQ(item.drawCache.get(), cache) << "reused";
    ASSERT_FALSE(engine->draws.empty());
    EXPECT_EQ(engine->draws.back().text, u"Potion");
    EXPECT_EQ(engine->draws.back().colour, item.normalColor);

    CMenu2Item top(0x100000, u"Ether", 0xFF808080);
    p.item = &top;
    p.state = 2;
    draw(*menu, p);
    EXPECT_FALSE(top.drawCache) << "exactly 0x100000: no cache";
    EXPECT_EQ(engine->draws.back().colour, HalfBright(0xFF808080));
}

TEST_F(Menu2DrawTest, HoverBalloonsAnchorAtTheCellTopAndFollowThePointedItem) {
    g_settings.balloonEnable = 1;
    CWidgets& registry = CWidgets::GetInstance();
    auto menu = Menu(1, 3, 200, 240);
    CMenu2Item item(0, u"Elixir");
    CMenu2Item::SBalloonParam p{&item, 0, 100, 300, 200, 48};
    CMenu2Item::CDefaultBalloon balloon;
    EXPECT_EQ(balloon(*menu, p), 0u) << "no second text";
    p.item = nullptr;
    EXPECT_EQ(balloon(*menu, p), 0u) << "no item";
    EXPECT_FALSE(registry.pendingBalloon);
    item.secondText = u"Restores/everything";
    p.item = &item;
    EXPECT_NE(balloon(*menu, p), 0u);
    ASSERT_TRUE(registry.pendingBalloon);
    EXPECT_FLOAT_EQ(registry.pendingBalloon->x, 200);
    EXPECT_FLOAT_EQ(registry.pendingBalloon->y, 316);
    p.height = 20;
    balloon(*menu, p);
    EXPECT_FLOAT_EQ(registry.pendingBalloon->y, 310);
    registry.ResetBalloon();

    int asked = 0;
    menu->onBalloon = [&](const CMenu2&, const CMenu2Item::SBalloonParam&) { return unsigned(++asked); };
    menu->UpdateHoverBalloon(Grid{0, 1});
    menu->UpdateHoverBalloon(Grid{0, 1});
    EXPECT_EQ(asked, 1) << "the same cell does not ask again";
    EXPECT_EQ(menu->balloon.serial, 1u);
    menu->UpdateHoverBalloon(Grid{0, 7});
    EXPECT_EQ(asked, 1) << "no item there";
    EXPECT_EQ(menu->balloon.serial, 0u) << "the old balloon is closed";
}

} // namespace

} // namespace Menu2Draw_test
