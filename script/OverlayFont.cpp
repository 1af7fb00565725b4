#include "script/OverlayFont.h"

#include "app/D3DFont.h"
#include "app/GraphicsDevice.h"
#include "qlib/FontDesc.h"

OverlayFont::~OverlayFont() {
    Release();
}

D3DFont* OverlayFont::Get(int height) {
    if (font_ && height_ == height)
        return font_;
    Release();
    INTERNATIONAL::font_description desc = INTERNATIONAL::default_font().records[0];
    desc.logfont.lfHeight = height;
    D3DFont* font = nullptr;
    if (FAILED(D3DFont::CreateInstance(desc, 0, &font)) || !font) {
        if (font)
            font->Release();
        return nullptr;
    }
    font_ = font;
    height_ = height;
    return font_;
}

void OverlayFont::Draw(int x, int y, const std::u16string& text, DWORD colour) {
    if (!font_)
        return;
    font_->defaultColour = font_->currentColour = colour;
    font_->pendingColour = 0;
    font_->Draw(x, y, text.c_str(), text.c_str() + text.size());
}

void OverlayFont::Release() {
    if (font_)
        font_->Release();
    font_ = nullptr;
    height_ = 0;
}

void SetOverlayBlendStates() {
    IDirect3DDevice9Ex* d = GraphicsDevice();
    if (!d)
        return;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}
