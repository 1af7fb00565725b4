// The pop-up numbers and words, and the catalog rows that make them.
#include "effects/catalog/Popups.h"

#include "effects/Billboard.h"
#include "effects/EffectView.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"

#include <cmath>
#include <cstdlib>

using namespace catalogkit;

float EasePopupBounce(double t) {
    if (t < 0.3) {
        const double u = t / 0.3;
        const double s = std::fabs(std::sin(3.141592653589793 * u));
        return (float)(u < 0.5 ? s : 0.5 * s + 0.5);
    }
    if (t < 0.5)
        return (float)(0.25 * std::fabs(std::sin(3.141592653589793 * (t - 0.3) / 0.2)) + 0.5);
    return 0.5f;
}

float EaseRamp30(double x) {
    return x < 0.3 ? (float)(x / 0.3) : 1.0f;
}

float EaseRampSquare20(double x) {
    if (x >= 0.2)
        return 1.0f;
    const double u = x / 0.2;
    return (float)(u * u);
}

namespace efEffect {

namespace {

constexpr int kPopupLayer = 8;

CBillboard* PopupsPiece(const SBillboardParam& param, double life, const WCHAR* texture, double p1,
                        double p2) {
    SBillboardParam p = param;
    CBillboard* b = Add(new CBillboard(life, &p, kPopupLayer), texture);
    if (b == nullptr)
        return nullptr;
    b->depthTest = 0;
    Fade(b, p1, p2);
    return b;
}

} // namespace

CPopup::CPopup(const D3DXVECTOR3* positionIn, int32_t kindIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), kind(kindIn) {}

CPopup::CPopup(const D3DXVECTOR3* positionIn, int32_t number, int32_t rowIn, bool emphasisedIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), kind(rowIn),
      row(rowIn), emphasised(emphasisedIn) {
    // The magnitude in 64 bits: the most negative int32 has none in 32.
    int64_t magnitude = std::llabs((int64_t)number);
    if (magnitude == 0) {
        digits[0] = 0;
        digitCount = 1;
    } else {
        do {
            digits[digitCount++] = (int32_t)(magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0 && digitCount < 10);
    }
    remaining = (int32_t)magnitude;
}

bool CPopup::Update(double) {
    // The view is captured when a layer draws; a pop-up may come first in a frame with nothing drawn.
    CEffectView* view = CEffectView::Get();
    view->CaptureCamera();
    const float distance = view->distance;
    float a = emphasised ? 1.5f : 1.0f;
    if (distance > 40)
        a = a * distance / 40;
    if (kind >= 0 && kind <= 4)
        SpawnNumber(a);
    else if (kind == 10)
        SpawnWord(a, distance, u"bt_miss", 1);
    else if (kind == 11)
        SpawnWord(a, distance, u"B_lvup", 2);
    return false;
}

void CPopup::SpawnNumber(float a) {
    // The screen's horizontal to the right, from the view's horizontal look direction.
    const CEffectView* view = CEffectView::Get();
    D3DXVECTOR3 axis(1, 0, 0);
    const float x = view->direction.x, z = view->direction.z;
    const float flat = std::sqrt(x * x + z * z);
    if (flat > 0) {
        float f = std::acos(x / flat) * 57.29578f - 90.0f;
        if (z < 0)
            f = 180.0f - f;
        const float radians = f * 0.017453292f;
        axis = D3DXVECTOR3(std::cos(radians), 0, std::sin(radians));
    }
    const float w = 0.84f * 0.93f * a;
    const float h = 1.05f * 0.93f * a;
    const float top = (float)(40 * row + 1) / 192.0f;
    const float bottom = (float)(row == 4 ? 40 * row + 32 : 40 * row + 39) / 192.0f;
    for (int i = cursor; i < digitCount; ++i) {
        const float offset = (float)(digitCount - 1) * 0.56f * a - (float)i * 1.12f * a;
        const D3DXVECTOR3 centre = position + offset * axis;
        const int d = digits[i];
        const D3DXVECTOR4 uv((float)(32 * d + 1) / 320.0f, top, (float)(32 * d + 31) / 320.0f, bottom);
        if (emphasised) {
            const SBillboardParam p =
                Param(centre + D3DXVECTOR3(0, 1.5f * a * 0.5f, 0), 3 * w, 3 * h, 0xFFFFFFFF, 0, uv);
            if (CBillboard* digit = PopupsPiece(p, 0.7, u"bt_number", 0.2, 0.75))
                SizeTo(digit, w, h, &EaseRampSquare20);
        } else {
            const SBillboardParam p = Param(centre, w, h, 0xFFFFFFFF, 0, uv);
            if (CBillboard* digit = PopupsPiece(p, 0.7, u"bt_number", 0, 0.75))
                Drift(digit, D3DXVECTOR3(0, 1.5f * a, 0), &EaseSqrt);
        }
    }
    cursor = digitCount;
}

void CPopup::SpawnWord(float a, float distance, const WCHAR* texture, int afterGlows) {
    // Just past 40 the word is smaller than at 40; the game has always shown it so.
    const float c = distance <= 40 ? 3.5f : 2.625f * distance / 40;
    if (CBillboard* word = PopupsPiece(Param(position, c / 2, c / 4, 0xFFFFFFFF), 1.2, texture, 0, 0.8)) {
        SizeTo(word, c, c / 2, &EaseRamp30);
        Drift(word, D3DXVECTOR3(0, 3 * a, 0), &EasePopupBounce);
    }
    for (int n = 0; n < afterGlows; ++n) {
        const SBillboardParam p = Param(position + D3DXVECTOR3(0, 1.5f * a, 0), c, c / 2, 0x28FFFFFF);
        if (CBillboard* glow = PopupsPiece(p, 0.5, texture, 0, 0.5)) {
            SizeTo(glow, 2 * c, c, &EaseSqrt);
            glow->time = -(0.36 + 0.1 * n);
        }
    }
}

} // namespace efEffect

namespace {

// Rows: position and the word's kind; or position, the number, its digit row and the emphasis.
CEffect* PopupOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const int32_t first = c.Int(0);
    if (c.AllRead())
        return new efEffect::CPopup(&position, first);
    const int32_t row = c.Int(0);
    return new efEffect::CPopup(&position, first, row, c.Int(0) != 0);
}

const CatalogOpRow kPopupsRows[] = {
    {CatalogOp::CPopup, &PopupOp},
};

} // namespace

std::span<const CatalogOpRow> PopupOps() {
    return kPopupsRows;
}
