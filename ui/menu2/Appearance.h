// Menu appearances: small drawables a menu widget owns and draws under a draw transform: a picture cut out
// of a texture, the frame (tiled background, edges and corners from "frame0" to "frame3"), the arrow
// buttons and scroll bars ("frame4", "frame5") and the pulsing cursor quad.
#pragma once

#include "app/D3DTexture.h"
#include "platform/d3dx9/d3dx9math.h"
#include "ui/menu2/BaseContainer.h"
#include "ui/menu2/Bokeh.h"

#include <climits>
#include <memory>

namespace menu2 {

struct SDrawTransform {
    float x = 0, y = 0, scale = 1, alpha = 1;
    const D3DXMATRIX* cached = nullptr;
    D3DXMATRIX storage;

    SDrawTransform() = default;
    SDrawTransform(float x, float y, float scale, float alpha) : x(x), y(y), scale(scale), alpha(alpha) {}
    SDrawTransform(const SDrawTransform& o) : x(o.x), y(o.y), scale(o.scale), alpha(o.alpha) {}
    SDrawTransform& operator=(const SDrawTransform& o);
    // Scaling by scale, then the offset; the shared identity when neither moves anything.
    const D3DXMATRIX* GetMatrix();
    static const D3DXMATRIX* SharedIdentity();
};

struct SRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// (x, y, x + w, y + h), its corners transformed by T unless T is the shared identity.
SRect TransformRect(float x, float y, float w, float h, SDrawTransform* transform);
// trunc(p + 0.5), the menu framework's snap before the half-pixel shift.
inline float SnapPixel(float p) {
    return float(int64_t(p + 0.5f));
}
// White with the transform's alpha.
D3DCOLOR WhiteWithAlpha(float alpha);

struct SMenuVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
struct SColorVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

class CAppearance {
  public:
    CAppearance();
    virtual ~CAppearance();
    CAppearance(const CAppearance&) = delete;
    CAppearance& operator=(const CAppearance&) = delete;
    virtual void Build() = 0;
    virtual void Draw(SDrawTransform* transform) = 0;
    // Build when dirty, then draw.
    void Render(SDrawTransform* transform);

    int32_t serialId;
    bool dirty = true;
};

class CImageAppearance : public CAppearance {
  public:
    ~CImageAppearance() override;
    void Build() override;
    void Draw(SDrawTransform* transform) override;
    bool SetTexture(const std::shared_ptr<D3DTexture>& texture);
    bool ApplyTexture(const std::shared_ptr<D3DTexture>& texture, const SRect* source);
    void SetPosition(float x, float y);

    std::shared_ptr<D3DTexture> texture;
    IDirect3DBaseTexture9* deviceTexture = nullptr;
    bool wholePicture = true;
    SRect source;
    float uPerPixel = 1, vPerPixel = 1;
    float x = 0, y = 0;
    D3DXVECTOR3 corners[4]{};
    SMenuVertex vertices[4]{};
};

class CFrameAppearance : public CAppearance {
  public:
    CFrameAppearance(float width, float height);
    virtual void SetScale(float scale);
    virtual void SetAlpha(float alpha);
    virtual SRect GetRect(SDrawTransform* transform);
    virtual SRect GetOuterRect(SDrawTransform* transform) = 0;
    virtual void SetSize(float width, float height);

    float width, height;
    float frameScale;
    float frameAlpha = 1;
    bool noBackdrop = false;
};

class CStandardFrameAppearance : public CFrameAppearance {
  public:
    CStandardFrameAppearance(float width, float height);
    void Build() override;
    void Draw(SDrawTransform* transform) override;
    SRect GetOuterRect(SDrawTransform* transform) override;
    // Own values, else the frame data's (0 there: unset).
    void GetCornerSize(int32_t* cw, int32_t* ch) const;
    void GetMargins(float* left, float* top, float* right, float* bottom) const;

    struct SBatch {
        int32_t quads = 0;
        std::shared_ptr<D3DTexture> texture;
        uint16_t indices[24]{};
        D3DXVECTOR3 corners[16]{};
        SMenuVertex vertices[16]{};
        void AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);
    };
    int32_t cornerWidth = INT_MIN, cornerHeight = INT_MIN;
    int32_t insetLeft = INT_MIN, insetTop = INT_MIN, insetRight = INT_MIN, insetBottom = INT_MIN;
    SBatch background, verticalEdges, horizontalEdges, cornerBatch;
    bool backdrop = false;
    std::shared_ptr<bokeh_t> backdropHandle;
    // The on-screen box of the background quad at the last draw (what the backdrop blurs).
    RECT backdropBox{};

  private:
    void DrawBatch(SBatch& batch, SDrawTransform* transform);
};

class CButtonAppearance : public CAppearance {
  public:
    virtual SRect GetRect(SDrawTransform* transform) = 0;
    virtual bool HitTest(const D3DXVECTOR2& p, SDrawTransform* transform);

    int32_t state = 0;
};

class CStandardButtonAppearance : public CButtonAppearance {
  public:
    void Build() override {}
    void Draw(SDrawTransform* transform) override;
    SRect GetRect(SDrawTransform* transform) override;
    void SetKind(int kind);

    CImageAppearance pictures[3];
};

class CScrollBarAppearance : public CAppearance {
  public:
    CScrollBarAppearance(int orientation, float length);
    virtual float GetFactor() { return 1.0f; }
    virtual SRect GetThumbRect(SDrawTransform* transform) = 0;
    virtual SRect GetTrackRect(SDrawTransform* transform) = 0;
    virtual SRect GetTrackBeforeRect(SDrawTransform* transform) = 0;
    virtual SRect GetTrackAfterRect(SDrawTransform* transform) = 0;
    virtual bool HitThumb(const D3DXVECTOR2& p, SDrawTransform* transform);
    virtual bool HitTrack(const D3DXVECTOR2& p, SDrawTransform* transform);
    virtual bool HitTrackBefore(const D3DXVECTOR2& p, SDrawTransform* transform);
    virtual bool HitTrackAfter(const D3DXVECTOR2& p, SDrawTransform* transform);

    int32_t orientation;
    float length;
    int32_t minimum = 0, maximum = 100;
    float pageFraction = 0;
    int32_t value = 0;
    bool rotationDirty = true;
};

class CStandardScrollBarAppearance : public CScrollBarAppearance {
  public:
    CStandardScrollBarAppearance(int orientation, float length, float x, float y, float before, float along,
                                 float after, float alongAfter);
    void Build() override;
    void Draw(SDrawTransform* transform) override;
    SRect GetThumbRect(SDrawTransform* transform) override;
    SRect GetTrackRect(SDrawTransform* transform) override;
    SRect GetTrackBeforeRect(SDrawTransform* transform) override;
    SRect GetTrackAfterRect(SDrawTransform* transform) override;

    float x, y;
    float extents[4];
    std::shared_ptr<D3DTexture> texture;
    D3DXMATRIX rotation;
    int32_t quads = 0;
    D3DXVECTOR3 corners[12]{};
    SMenuVertex vertices[12]{};

  private:
    void PictureSize(float* w, float* h) const;
    float ThumbStart() const;
    SRect SpanRect(float s, float e, SDrawTransform* transform);
    void RebuildRotation();
};

class CCursorAppearance : public CAppearance {
  public:
    CCursorAppearance(float width, float height) : width(width), height(height) {}
    virtual void SetSize(float width, float height);
    virtual void Restart() {}

    float width, height;
    bool custom = false;
    bool fixedAlpha = false;
    int32_t state = 0;
    int32_t cellColumn = -1, cellRow = -1;
};

class CStandardCursorAppearance : public CCursorAppearance, public CAdvancable {
  public:
    CStandardCursorAppearance(float width, float height);
    ~CStandardCursorAppearance() override;
    void Build() override;
    void Draw(SDrawTransform* transform) override;
    void Restart() override;
    void Advance(double dt) override;

    D3DCOLOR colors[3] = {0xFF0000A0, 0x000000A0, 0x000000A0};
    int32_t destBlend = D3DBLEND_ONE;
    double time = 0;
    D3DCOLOR current[4]{};
    D3DXVECTOR3 corners[4]{};
    SColorVertex vertices[4]{};
};

} // namespace menu2
