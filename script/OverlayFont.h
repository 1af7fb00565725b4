// The font of the program's panels drawn over the game picture (the text box, the developer's variable
// panel): the language's default face at a given height, remade when the height changes.
#pragma once

#include "platform/windows.h"

#include <string>

class D3DFont;

class OverlayFont {
  public:
    OverlayFont() = default;
    ~OverlayFont();
    OverlayFont(const OverlayFont&) = delete;
    OverlayFont& operator=(const OverlayFont&) = delete;

    // The font of that height, or null when it cannot be made.
    D3DFont* Get(int height);
    // Draws a text in one colour (no markup).
    void Draw(int x, int y, const std::u16string& text, DWORD colour);
    void Release();

  private:
    D3DFont* font_ = nullptr;
    int height_ = 0;
};

// Alpha blending for drawing panels over the picture.
void SetOverlayBlendStates();
