// The items of the grid menu: a caption, a balloon text, colours for the three draw states, a flag word, the
// client's value and a revision that counts changes (the item text drawing keeps its measured layout per
// item and remakes it when the revision moved).
#pragma once

#include "app/D3DFont.h"
#include "qlib/any.h"
#include "ui/menu2/ItemText.h"

#include <memory>
#include <string>

namespace menu2 {

class CMenu2;
class CClipScope;

// A grid position: x the column (-1 the row captions), y the row (-1 the column captions in draw parameters).
template <class X, class Y> struct GridT {
    X x{};
    Y y{};
    bool operator==(const GridT& o) const { return x == o.x && y == o.y; }
    bool operator!=(const GridT& o) const { return !(*this == o); }
};
using Grid = GridT<int, int>;

// Item flag bits the menu interprets.
constexpr uint32_t kItemHideCursor = 0x2, kItemUnselectable = 0x8, kItemNotActive = 0x100,
                   kItemNoRepeatDecide = 0x200, kItemHalfWidthMark = 0x400, kItemWideMeasure = 0x800;
constexpr uint32_t kItemAlignMask = 0x333000;

// Every colour channel halved, alpha kept.
inline D3DCOLOR HalfBright(D3DCOLOR c) {
    return ((c >> 1) & 0x007F7F7Fu) | (c & 0xFF000000u);
}

class CMenu2Item {
  public:
    // What the item draw hook gets for one cell or caption.
    struct SDrawParam {
        D3DFont* font = nullptr;
        const CMenu2Item* item = nullptr;
        int state = 0; // 0 group active and focused, 1 group active, 2 group inactive
        Grid position;
        float x = 0, y = 0, width = 0, height = 0;
        CClipScope* clip = nullptr;
    };
    // What the balloon hook gets for the hovered cell.
    struct SBalloonParam {
        const CMenu2Item* item = nullptr;
        int state = 0;
        float x = 0, y = 0, width = 0, height = 0;
    };
    // The default hooks: the item's text in its state's colour, and its second text as a balloon.
    struct CDefaultDraw {
        void operator()(const CMenu2& menu, const SDrawParam& param) const;
    };
    struct CDefaultBalloon {
        unsigned operator()(const CMenu2& menu, const SBalloonParam& param) const;
    };

    CMenu2Item();
    CMenu2Item(uint32_t flags, std::u16string text, D3DCOLOR colour, any::CAny data = {});
    CMenu2Item(uint32_t flags, std::u16string text, any::CAny data = {});
    CMenu2Item(const CMenu2Item& other);
    CMenu2Item(CMenu2Item&& other) noexcept;
    CMenu2Item& operator=(const CMenu2Item& other);
    CMenu2Item& operator=(CMenu2Item&& other) noexcept;
    ~CMenu2Item() = default;

    // Normal and selected colour, disabled the half-bright form; one revision per field that changes.
    void SetColor(D3DCOLOR colour);
    // The chosen-row mark: all three colours 0xFF40FF80 under the same rule.
    void SetChosenColor();
    // The user data's integer payload (kinds 2 and 3), else 0; setting keeps an integer kind.
    int GetIntData() const;
    void SetIntData(int value);
    // Raises the revision by one, never to 0.
    void Touch();

    std::u16string text;
    std::u16string secondText;
    D3DCOLOR normalColor = 0xFFFFFFFF, selectedColor = 0xFFFFFFFF, disabledColor = 0xFF7F7F7F;
    D3DCOLOR shadowColor = 0;
    uint32_t flags = 0;
    any::CAny data;
    uint32_t revision = 1;
    // Made by the default item draw (which gets the item as const) and freed on every assignment.
    mutable std::unique_ptr<STextLayoutCache> drawCache;

  private:
    void SetColors(D3DCOLOR normal, D3DCOLOR selected, D3DCOLOR disabled);
};

} // namespace menu2
