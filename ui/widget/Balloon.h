// Screen speech balloons: a frame cut from the nine-cell picture "balloon" with a tail pointing at an anchor,
// holding lines of text or content the owner draws through a callback. Every live balloon is in one list;
// at the end of each frame the balloons nobody drew during the frame are drawn by one pass.
#pragma once

#include "app/D3DFont.h"
#include "app/D3DTexture.h"
#include "qlib/FontDesc.h"

#include <memory>
#include <string>

struct CBalloon;
// Callback events: 0 after a content balloon is made (nonzero: destroy it), 1 before each draw (nonzero:
// skip the draw), 2 after the frame is drawn with the point where the content begins.
using BalloonCallback = int (*)(CBalloon* balloon, int event, POINT point, void* user);

enum : int32_t {
    kBalloonDrawn = 0x1,
    kBalloonOwnerDrawn = 0x4,
    kBalloonNoFrame = 0x100,
    kBalloonKeepPlace = 0x10000,
    kBalloonTailUp = 0x1000000,
    kBalloonTailDown = 0x2000000,
    kBalloonCentred = 0x4000000,
    kBalloonNoSlashBreak = 0x8000000,
};

struct CBalloon {
    D3DTexture* frame = nullptr;
    std::shared_ptr<D3DFont> font;
    int32_t anchorX = 0, anchorY = 0;
    int32_t noTail = 0;
    int32_t flags = 0;
    RECT rect{};
    int32_t lineHeight = 1;
    std::u16string text; // lines separated by line feeds; empty: no text
    D3DCOLOR frameColor = 0xFFFFFFFF;
    BalloonCallback callback = nullptr;
    void* user = nullptr;
};

CBalloon* CreateTextBalloon(int32_t anchorX, int32_t anchorY, const WCHAR* text,
                            const INTERNATIONAL::font_description* font, int32_t flags);
CBalloon* CreateCustomBalloon(int32_t anchorX, int32_t anchorY, int32_t width, int32_t height,
                              BalloonCallback callback, void* user, int32_t flags);
int DrawBalloon(CBalloon* balloon);
// The global pass: every listed balloon drawn neither by its owner this frame nor marked owner-drawn.
void DrawAllBalloons();
// Clears the drawn mark of every balloon (the frame does it before drawing).
void ClearBalloonMarks();
void DestroyBalloon(CBalloon* balloon);
// The listed balloons (for tests).
size_t BalloonCount();

// Text as the balloon lays it out: CR LF and LF (and '/' unless `slashes_stay`) become line feeds.
std::u16string BalloonLines(const std::u16string& text, bool slashesStay);
// Places a balloon's rectangle (its size at the origin) around its anchor.
void PlaceBalloon(CBalloon* balloon);
// The size of one of the frame picture's cells (a quarter of its sides; 0 x 0 without a picture).
SIZE BalloonCellSize(const CBalloon* balloon);

// Shared owners hold a balloon through this deleter.
struct CBalloonDeleter {
    void operator()(CBalloon* balloon) const { DestroyBalloon(balloon); }
};
using BalloonPtr = std::unique_ptr<CBalloon, CBalloonDeleter>;
