#include "script/scenario/MessageWindow.h"

#include "app/D3DFont.h"
#include "app/D3DPlane.h"
#include "app/D3DTexture.h"
#include "app/GraphicsDevice.h"
#include "app/Settings.h"
#include "qlib/SystemTimer.h"
#include "script/ScenarioFlags.h"

#include <cmath>
#include <cstring>

namespace {

template <class T> void MessageWindowDrop(T*& object) {
    if (object) {
        T* o = object;
        object = nullptr;
        o->Release();
    }
}

INTERNATIONAL::font_description g_messageFont{};
bool g_messageFontRead = false;

} // namespace

MessageWindow::MessageWindow() {
    // The description follows the message font once the setting is read (Reset).
    fontDescription = INTERNATIONAL::font_description{};
}

MessageWindow::~MessageWindow() {
    ReleaseObjects();
}

void MessageWindow::ReleaseObjects() {
    MessageWindowDrop(font);
    MessageWindowDrop(rubyFont);
    frameSprite.reset();
    MessageWindowDrop(backPlane);
    MessageWindowDrop(facePlane);
    MessageWindowDrop(textTexture);
    MessageWindowDrop(shadowPlane);
    MessageWindowDrop(maskPlane);
    MessageWindowDrop(wordPlane);
}

void MessageWindow::Reset() {
    ReleaseObjects();
    frameName.clear();
    backName.clear();
    speakerName.clear();
    texts.clear();
    for (POINT& p : layoutPoints)
        p = POINT{0, 0};
    positionX = positionY = -1;
    faceOnRight = 0;
    fontDescription = scenario::WindowFontDescription();
    textColour = 0xFFFFFFFF;
    fontFollowsObject = 1;
    lineCount = -1;
    state = 0;
    laidOut = 0;
}

namespace scenario {

MessageWindow messageWindows[2];

MessageWindow& CurrentWindow() {
    return messageWindows[currentMessageWindow == 1 ? 1 : 0];
}

INTERNATIONAL::font_description& MessageFontDescription() {
    if (!g_messageFontRead)
        ReadMessageFontSetting();
    return g_messageFont;
}

int MessageFontSize() {
    return g_settings.interfaceTextSize;
}

void ReadMessageFontSetting() {
    g_messageFontRead = true;
    g_messageFont = INTERNATIONAL::message_font().records[0];
    if (g_settings.messageFont.size() == sizeof(LOGFONTW))
        std::memcpy(&g_messageFont.logfont, g_settings.messageFont.data(), sizeof(LOGFONTW));
}

INTERNATIONAL::font_description WindowFontDescription() {
    INTERNATIONAL::font_description d = MessageFontDescription();
    d.logfont.lfHeight = (LONG)std::trunc(1.1 * MessageFontSize());
    return d;
}

namespace {

INTERNATIONAL::font_description DescriptionOf(D3DFont* font) {
    return font ? font->description : INTERNATIONAL::font_description{};
}

} // namespace

bool FontDescEqual(const INTERNATIONAL::font_description& a, const INTERNATIONAL::font_description& b) {
    if (a.flags != b.flags)
        return false;
    LONG ha = a.logfont.lfHeight;
    if (ha == 0) {
        D3DFont* f = CurrentWindow().font;
        ha = f ? DescriptionOf(f).logfont.lfHeight : CurrentWindow().fontDescription.logfont.lfHeight;
    }
    if (ha != b.logfont.lfHeight)
        return false;
    if (a.logfont.lfWeight != b.logfont.lfWeight || a.logfont.lfItalic != b.logfont.lfItalic ||
        a.logfont.lfUnderline != b.logfont.lfUnderline || a.logfont.lfStrikeOut != b.logfont.lfStrikeOut)
        return false;
    return std::char_traits<char16_t>::compare(a.logfont.lfFaceName, b.logfont.lfFaceName, 32) == 0;
}

void EnsureWindowFont() {
    MessageWindow& w = CurrentWindow();
    if (w.font)
        return;
    D3DFont* font = nullptr;
    if (FAILED(D3DFont::CreateInstance(WindowFontDescription(), 0, &font)) || !font) {
        if (font)
            font->Release();
        return;
    }
    w.font = font;
}

void RecreateWindowFont() {
    MessageWindow& w = CurrentWindow();
    if (w.font) {
        D3DFont* old = w.font;
        w.font = nullptr;
        EnsureWindowFont();
        if (w.font)
            old->Release();
        else
            w.font = old;
    }
    if (w.fontFollowsObject)
        w.fontDescription = w.font ? DescriptionOf(w.font) : MessageFontDescription();
    if (w.fontDescription.logfont.lfHeight == 0)
        w.fontDescription.logfont.lfHeight = (LONG)std::trunc(1.1 * MessageFontSize());
}

std::vector<MessageFontCache::Entry>& MessageFontCache::Entries() {
    static std::vector<Entry> entries;
    return entries;
}

D3DFont* MessageFontCache::Find(const INTERNATIONAL::font_description& desc) {
    for (Entry& e : Entries())
        if (FontDescEqual(desc, DescriptionOf(e.font))) {
            e.lastUse = SystemTimer::now();
            return e.font;
        }
    D3DFont* own = CurrentWindow().font;
    if (own && FontDescEqual(desc, DescriptionOf(own)))
        return own;
    return nullptr;
}

D3DFont* MessageFontCache::Create(const INTERNATIONAL::font_description& desc) {
    D3DFont* own = CurrentWindow().font;
    if (!own || FontDescEqual(desc, DescriptionOf(own)))
        return nullptr;
    INTERNATIONAL::font_description copy = desc;
    copy.logfont.lfWidth = 0;
    D3DFont* font = nullptr;
    if (FAILED(D3DFont::CreateInstance(copy, 0, &font)) && font) {
        font->Release();
        return nullptr;
    }
    return font;
}

void MessageFontCache::Add(D3DFont* font) {
    if (font)
        Entries().push_back(Entry{font, SystemTimer::now()});
}

void MessageFontCache::Trim() {
    auto& entries = Entries();
    while (entries.size() >= 5) {
        size_t oldest = 0;
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i].lastUse < entries[oldest].lastUse)
                oldest = i;
        entries[oldest].font->Release();
        entries.erase(entries.begin() + (ptrdiff_t)oldest);
    }
}

void MessageFontCache::Clear() {
    for (Entry& e : Entries())
        e.font->Release();
    Entries().clear();
}

namespace {

bool RenderTargetOffered(D3DFORMAT format) {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    IDirect3D9* d3d = nullptr;
    if (!device || FAILED(device->GetDirect3D(&d3d)) || !d3d)
        return false;
    D3DDEVICE_CREATION_PARAMETERS creation{};
    device->GetCreationParameters(&creation);
    D3DDISPLAYMODE mode{};
    D3DFORMAT adapterFormat = D3DFMT_X8R8G8B8;
    if (SUCCEEDED(d3d->GetAdapterDisplayMode(creation.AdapterOrdinal, &mode)) &&
        mode.Format != D3DFMT_UNKNOWN)
        adapterFormat = mode.Format;
    const bool offered =
        SUCCEEDED(d3d->CheckDeviceFormat(creation.AdapterOrdinal, D3DDEVTYPE_HAL, adapterFormat,
                                         D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format));
    d3d->Release();
    return offered;
}

D3DTexture* TryRenderTarget(UINT width, UINT height, D3DFORMAT format) {
    D3DTexture* texture = nullptr;
    HRESULT hr =
        D3DTexture::CreateNew(width, height, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture);
    if (SUCCEEDED(hr) && texture)
        return texture;
    if (texture)
        texture->Release();
    return nullptr;
}

} // namespace

D3DTexture* CreateRenderTargetTexture(UINT width, UINT height, D3DFORMAT preferred) {
    D3DTexture* texture =
        RenderTargetOffered(preferred) ? TryRenderTarget(width, height, preferred) : nullptr;
    return texture ? texture : TryRenderTarget(width, height, D3DFMT_UNKNOWN);
}

} // namespace scenario
