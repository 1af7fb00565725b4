#include "ui/framemenu/FrameMenu.h"

#include "app/DIApplication.h"
#include "app/Settings.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "scene/screen_geometry.h"
#include "ui/menu2/FrameData.h"
#include "ui/menu2/MenuLock.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace {

std::vector<CMenu*> g_menus;
CMenu* g_active = nullptr;
SMenuInputState g_input;
FrameMenuHooks DefaultHooks() {
    FrameMenuHooks h;
    h.openBalloon = [](int32_t x, int32_t y, const WCHAR* text) {
        return CreateTextBalloon(x, y, text, nullptr, 0);
    };
    h.closeBalloon = [](CBalloon* balloon) { DestroyBalloon(balloon); };
    h.drawBackdrop = [](std::shared_ptr<menu2::bokeh_t>& slot, const RECT* rect, float opacity) {
        return menu2::DrawBokeh(slot, rect, opacity);
    };
    return h;
}

FrameMenuHooks g_hooks = DefaultHooks();

int32_t g_frameData[menu2::kFrameDataCount] = {};
bool g_frameDataRead = false;
D3DTexture* g_sharedFrames[5] = {};

bool g_defaultFontSet = false;
INTERNATIONAL::font_description g_defaultFont{};

// Callbacks running now, and the blocks of menus deleted meanwhile.
int g_callbackDepth = 0;
std::vector<void*> g_pendingFree;

int32_t WheelRest() {
    const DIApplication* in = DIApplication::Get();
    return in ? in->halfWheelStepMinusOne_ : 0;
}

void ReleaseTexture(D3DTexture*& texture) {
    if (texture)
        texture->Release();
    texture = nullptr;
}

void LoadFivePictures(const WCHAR* path, D3DTexture* out[5]) {
    for (int i = 0; i < 5; ++i) {
        ReleaseTexture(out[i]);
        const std::u16string file = FramePicturePath(path, i);
        if (!FileExists(file.c_str()))
            continue;
        D3DTexture* texture = nullptr;
        if (SUCCEEDED(D3DTexture::Acquire(file.c_str(), &texture)))
            out[i] = texture;
        else if (texture)
            texture->Release();
    }
}

} // namespace

void SetFrameMenuHooks(FrameMenuHooks hooks) {
    FrameMenuHooks defaults = DefaultHooks();
    if (!hooks.openBalloon)
        hooks.openBalloon = std::move(defaults.openBalloon);
    if (!hooks.closeBalloon)
        hooks.closeBalloon = std::move(defaults.closeBalloon);
    if (!hooks.drawBackdrop)
        hooks.drawBackdrop = std::move(defaults.drawBackdrop);
    g_hooks = std::move(hooks);
}

const FrameMenuHooks& FrameMenuHooksInUse() {
    return g_hooks;
}

std::u16string FramePicturePath(const WCHAR* path, int index) {
    std::u16string p = path ? path : u"";
    size_t dot = p.find_last_of(u'.');
    const size_t slash = p.find_last_of(u"\\/");
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        dot = p.size();
    return p.substr(0, dot) + std::u16string(1, char16_t(u'0' + index)) + p.substr(dot);
}

int LoadWindowFrame(const WCHAR* path) {
    LoadFivePictures(path, g_sharedFrames);
    return 1;
}

// --- Construction and destruction

void* CMenu::operator new(std::size_t size) {
    return ::operator new(size);
}

void CMenu::operator delete(void* block) {
    if (!block)
        return;
    if (g_callbackDepth > 0)
        g_pendingFree.push_back(block);
    else
        ::operator delete(block);
}

CMenu::CMenu() {
    wheel = WheelRest();
    g_menus.push_back(this);
    if (!g_frameDataRead) {
        g_frameDataRead = true;
        // The frame window takes the file silently: a wrong size just leaves the margins to the pictures.
        menu2::ReadFrameData(g_frameData, false);
    }
}

CMenu::~CMenu() {
    if (IsRegistered(this)) {
        std::erase(g_menus, this);
        Report(20, 0);
        for (D3DTexture*& f : frames)
            ReleaseTexture(f);
        itemFonts.clear();
        font.reset();
        items.clear();
        contentWidth = contentHeight = 0;
        Layout();
        Deactivate();
    }
    backdrop.reset();
    if (g_active == this) // a menu that left the list inside its own code 20 answer
        g_active = nullptr;
}

int CMenu::Report(int code, intptr_t argument) {
    CMenuCallback cb = callback;
    if (!cb)
        return 0;
    ++g_callbackDepth;
    const int answer = cb(this, code, argument, user);
    if (--g_callbackDepth == 0 && !g_pendingFree.empty()) {
        std::vector<void*> blocks;
        blocks.swap(g_pendingFree);
        for (void* b : blocks)
            ::operator delete(b);
    }
    return answer;
}

// --- Registry

const std::vector<CMenu*>& CMenu::List() {
    return g_menus;
}

bool CMenu::IsRegistered(const CMenu* menu) {
    return menu && std::find(g_menus.begin(), g_menus.end(), menu) != g_menus.end();
}

CMenu* CMenu::Active() {
    return g_active;
}

bool CMenu::AreAllHidden() {
    return std::all_of(g_menus.begin(), g_menus.end(),
                       [](const CMenu* m) { return (m->flags & kMenuHidden) != 0; });
}

SMenuInputState& CMenu::InputState() {
    return g_input;
}

void CMenu::ResetHover() {
    g_input.hoverTime = 0;
    g_input.balloonCountdown = (int32_t)g_settings.balloonTime;
    if (g_input.balloon) {
        CBalloon* balloon = g_input.balloon;
        g_input.balloon = nullptr;
        if (g_hooks.closeBalloon)
            g_hooks.closeBalloon(balloon);
    }
}

void CMenu::SetDefaultFont(const INTERNATIONAL::font_description& description) {
    g_defaultFont = description;
    g_defaultFontSet = true;
}

const INTERNATIONAL::font_description& CMenu::DefaultFont() {
    if (!g_defaultFontSet) {
        menu2::SFontStyle style;
        style.fontSet = 4;
        style.size = std::max(1, (int)(25 * quillon::screen_geometry::interface_scale()));
        g_defaultFont = menu2::FontDescriptionFor(style);
        g_defaultFontSet = true;
    }
    return g_defaultFont;
}

int32_t* CMenu::FrameData() {
    return g_frameData;
}

void CMenu::ForgetFrameData() {
    g_frameDataRead = false;
    std::fill(std::begin(g_frameData), std::end(g_frameData), 0);
}

D3DTexture* CMenu::SharedFrame(int index) {
    return index >= 0 && index < 5 ? g_sharedFrames[index] : nullptr;
}

void CMenu::ReleaseSharedFrames() {
    for (D3DTexture*& f : g_sharedFrames)
        ReleaseTexture(f);
}

// --- Set-up and items

CMenu* CMenu::Setup(int32_t top, int32_t, int32_t, int32_t rows, CMenuCallback cb, void* userData,
                    uint32_t menuFlags) {
    x = kMenuAuto;
    y = top;
    flags = menuFlags | kMenuDrawRequest;
    rowHeight = rows;
    callback = cb;
    user = userData;
    if (!(menuFlags & (kMenuPassive | kMenuNoLockout | kMenuSuspended)))
        g_input.lockout = 1;
    width = height = kMenuAuto;
    Layout();
    if (Report(0, 0) != 0) {
        if (IsRegistered(this))
            delete this;
        return nullptr;
    }
    if (!IsRegistered(this))
        return nullptr;
    if (g_sharedFrames[0])
        for (int i = 0; i < 5; ++i)
            if (g_sharedFrames[i]) {
                g_sharedFrames[i]->AddRef();
                ReleaseTexture(frames[i]);
                frames[i] = g_sharedFrames[i];
            }
    SetFont(DefaultFont());
    Layout();
    return this;
}

bool CMenu::EnsureFont() {
    if (!font)
        font = menu2::TextEngine().CreateFont(fontDescription, 0, {});
    return font != nullptr;
}

void CMenu::SetFont(const INTERNATIONAL::font_description& description) {
    fontDescription = description;
    font.reset();
    font = menu2::TextEngine().CreateFont(fontDescription, 0, {});
}

int32_t CMenu::AddItem(SMenuItem item) {
    items.push_back(std::move(item));
    itemFonts.emplace_back();
    SMenuItem& added = items.back();
    if (EnsureFont()) {
        const WCHAR* begin = added.text.data();
        const SIZE size = menu2::TextEngine().Measure(*font, begin, begin + added.text.size(), nullptr);
        const int32_t lines = 1 + (int32_t)std::count(added.text.begin(), added.text.end(), u'\n');
        added.rect = RECT{0, 0, size.cx, size.cy};
        if (size.cy != 0 && lines > 1) {
            rowHeight = (int32_t)((lines + 0.8) * size.cy);
            maxLines = std::max(maxLines, lines);
        }
        added.rect.bottom = rowHeight;
        contentWidth = std::max(contentWidth, (int32_t)size.cx);
    }
    contentHeight += rowHeight;
    Layout();
    return (int32_t)items.size() - 1;
}

void CMenu::LoadFrameImages(const WCHAR* path) {
    if (!path) {
        for (D3DTexture*& f : frames)
            ReleaseTexture(f);
    } else {
        LoadFivePictures(path, frames);
    }
    Layout();
}

SMenuItem& CMenu::GetItem(int32_t index) {
    if (index < 0)
        index = selection;
    if (index < 0 || (size_t)index >= items.size())
        throw std::out_of_range("frame menu item index");
    return items[(size_t)index];
}

bool CMenu::GetItemRect(RECT* out, int32_t index) const {
    if (index >= (int32_t)items.size())
        return false;
    if (index < 0)
        index = selection;
    const int64_t top = (int64_t)content.top + (int64_t)index * rowHeight - scroll;
    const int64_t bottom = top + rowHeight;
    auto clampY = [&](int64_t v) { return (LONG)std::clamp<int64_t>(v, content.top, content.bottom); };
    *out = RECT{content.left, clampY(top), content.right, clampY(bottom)};
    return true;
}

// --- Activation

void CMenu::SetActive() {
    if (g_active == this)
        return;
    if (CMenu* previous = g_active) {
        if (previous->Report(21, (intptr_t)this) == 0 && IsRegistered(previous))
            previous->Report(14, -1);
        if (!IsRegistered(this))
            return;
    }
    g_active = this;
    if (Report(22, selection) == 0 && IsRegistered(this))
        Report(14, selection);
    if (!IsRegistered(this))
        return;
    ResetHover();
    flags |= kMenuDrawRequest;
    wheel = WheelRest();
}

void CMenu::Deactivate() {
    if (g_active != this)
        return;
    g_active = nullptr;
    wheel = WheelRest();
    for (auto it = g_menus.rbegin(); it != g_menus.rend(); ++it) {
        CMenu* m = *it;
        if (m != this && !m->items.empty() && !(m->flags & (kMenuPassive | kMenuHidden | kMenuSuspended))) {
            m->SetActive();
            break;
        }
    }
    ResetHover();
}

// --- Layout

void CMenu::Layout() {
    const int32_t* f = g_frameData;
    auto half = [](D3DTexture* t, bool across) {
        return t ? (int32_t)(across ? t->pictureWidth() : t->pictureHeight()) / 2 : 0;
    };
    if (f[0] != 0) {
        edgeWidth = frames[1] ? f[0] : 0;
        cornerWidth = frames[3] ? f[0] : 0;
    } else {
        edgeWidth = half(frames[1], true);
        cornerWidth = !frames[3] ? 0 : edgeWidth != 0 ? edgeWidth : half(frames[3], true);
    }
    if (f[1] != 0) {
        edgeHeight = frames[2] ? f[1] : 0;
        cornerHeight = frames[3] ? f[1] : 0;
    } else {
        edgeHeight = half(frames[2], false);
        cornerHeight = !frames[3] ? 0 : edgeHeight != 0 ? edgeHeight : half(frames[3], false);
    }
    const int32_t w = ViewWidth(), h = ViewHeight();
    const SIZE screen = quillon::screen_geometry::screen_size();
    int64_t left = x != kMenuAuto ? x : ((int64_t)screen.cx - w) / 2;
    int64_t top = y != kMenuAuto ? y : ((int64_t)screen.cy - h) / 2;
    if (left + w + edgeWidth > screen.cx)
        left -= left + w + edgeWidth - screen.cx;
    left = std::max<int64_t>(left, edgeWidth);
    if (top + h + edgeHeight > screen.cy)
        top -= top + h + edgeHeight - screen.cy;
    top = std::max<int64_t>(top, edgeHeight);
    content = RECT{(LONG)left, (LONG)top, (LONG)(left + w), (LONG)(top + h)};
    outer = RECT{content.left - edgeWidth, content.top - edgeHeight, content.right + edgeWidth,
                 content.bottom + edgeHeight};
}
