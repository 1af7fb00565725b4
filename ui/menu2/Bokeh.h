// The blurred backdrop: a darkened, softened copy of what the back buffer already holds behind a screen
// rectangle, drawn as nine offset taps of one grabbed texture ("Bokeh", shared by every backdrop, dropped at
// a device reset and made again on the next draw).
#pragma once

#include "app/D3DTexture.h"
#include "app/Process.h"

#include <memory>

namespace menu2 {

class bokeh_t : public CVirtual, public CNonCopyable {
  public:
    class shared_t : public CNonCopyable {
      public:
        shared_t();
        virtual ~shared_t();
        std::shared_ptr<D3DTexture> texture;
        bool dirty = true;
        int neededWidth = 0, neededHeight = 0; // the largest half-extents asked for since the last creation

      private:
        static void OnReset(int phase, int success, void* self);
    };

    bokeh_t();
    virtual ~bokeh_t() = default;
    // Draws the backdrop behind the rectangle at the opacity; false when nothing was drawn.
    bool Draw(const RECT* rect, float opacity);

    std::shared_ptr<shared_t> shared;
};

// Draws through the effect in the slot (made there when the slot is empty).
bool DrawBokeh(std::shared_ptr<bokeh_t>& slot, const RECT* rect, float opacity);

// The tap alphas for an opacity (for tests): centre, diagonal and straight taps.
void BokehTapAlphas(float opacity, int* centre, int* diagonal, int* straight);

} // namespace menu2
