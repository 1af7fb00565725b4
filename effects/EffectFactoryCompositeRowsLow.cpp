// Composite rows of ids 1 to 299: several catalog calls, objects the entry builds itself, returned main
// effects and the sounds that depend on the request. Constants the rows do not fix are chosen here once.
#include "effects/EffectFactoryRows.h"

#include "app/D3DApplication.h"
#include "effects/Billboard.h"
#include "effects/Effect.h"
#include "effects/EffectRandom.h"
#include "effects/Lightning.h"
#include "effects/VertexMgr.h"
#include "qlib/log.h"

#include <algorithm>
#include <cmath>

namespace effectfactory {
namespace {

constexpr double kEffectFactoryCompositeRowsLowPi = 3.14159265358979323846;

// Id 6's ring colour by `variant`.
uint32_t RingColour(int32_t variant) {
    static constexpr uint32_t colours[] = {0x64C85050, 0x646464C8, 0x5064FA14,
                                           0x64969632, 0x78643296, 0x64C86432};
    return variant >= 1 && variant <= 6 ? colours[variant - 1] : 0x64FFFFFF;
}

CEffect* Row6(RowContext& r) {
    const uint32_t colour = RingColour(r.q.variant);
    for (int k = 0; k < 6; ++k)
        r.Call(Op::SpawnSpreadBillboardSqrt, {r.P(), r.C(colour), r.S(1.0f + 0.5f * k), r.D(-0.05 * k)});
    for (uint32_t streaks : {0x786464C8u, 0x78FFFFFFu})
        r.Call(Op::CConcentrate, {r.P(), r.S(), r.C(streaks), r.I(5)});
    return nullptr;
}

CEffect* ComboRow(RowContext& r) { // 7, 8, 10: aux is the combo kind
    static constexpr uint32_t glows[] = {0xC8C83232, 0xC83232C8, 0xC8C86432};
    r.Call(Op::CCombo, {r.P(), r.S(), r.I(r.row.aux)});
    r.Call(Op::SpawnRisingGlows, {r.P(), r.C(glows[r.row.aux]), r.S(), r.I(5), r.D(0)});
    return nullptr;
}

// Sizes of a fire: from s 5 on a roar, from 7 a second one.
void FireSounds(RowContext& r, const char16_t* first, const char16_t* second) {
    r.Sound(first);
    r.Sound(second);
    if (r.s >= 5)
        r.Sound(u"ef704");
    if (r.s >= 7)
        r.Sound(u"ef703");
}

// A rotating ring and eight red hits around it at random angles, in a fixed order of offsets.
CEffect* Row84(RowContext& r) {
    r.Call(Op::CRotateHit, {r.P(), r.C(0xC86464C8), r.D(0.3), r.S()});
    static constexpr float offsets[8][2] = {{5, 5},  {5, 0},   {5, -5}, {-5, 5},
                                            {-5, 0}, {-5, -5}, {0, 5},  {0, -5}};
    for (const auto& o : offsets) {
        const D3DXVECTOR3 at = r.q.position + D3DXVECTOR3(o[0], 0.25f * r.s, o[1]);
        const float angle = 6.2831855f * quillon::fx_random_real(kFxUnitFloat);
        r.Call(Op::SpawnEffect13, {r.Pt(at), r.S(0.5f), r.F(angle)});
    }
    return nullptr;
}

// A plain arrow (19) or one that bursts at the target (73, aux 2) over the middle raised by `value2`.
CEffect* ArrowRow(RowContext& r) {
    D3DXVECTOR3 apex = (r.q.position + r.q.target) * 0.5f;
    apex.y += r.value2;
    return r.Call(Op::CProjectile, {r.I(r.row.aux), r.P(), r.Pt(apex), r.T(), r.S(1.5f), r.D(r.value)});
}

CEffect* Row67(RowContext& r) {
    SBillboardParam param(0, r.q.position, D3DXVECTOR2(r.s * 0.6f, r.s * 0.6f), 0xFF6464C8,
                          D3DXVECTOR4(0, 0, 1, 1));
    const D3DXVECTOR3 up(0, 1, 0);
    auto* plate = new CPrimitive(&param, 5, true, &up, 0, 1.0);
    if (CVertexMgr::AddPrimitiveTextured(plate, u"ball_03") == nullptr)
        delete plate;
    return r.Call(Op::CGodPower, {r.P(), r.S()});
}

CEffect* Row105(RowContext& r) {
    const D3DApplication* app = D3DApplication::Get();
    const D3DXVECTOR3 look = app ? app->lookAt : D3DXVECTOR3(0, 0, 0);
    const D3DXVECTOR3 point(look.x, look.y, r.q.position.z - 1);
    CEffect* beam =
        r.Call(Op::CThunderBeam, {r.Pt(point), r.F(0), r.I(0), r.I(0), r.D(1.2), r.F(0.4f), r.F(20)});
    return r.Call(Op::CPlanetThunderSpark, {r.Pt(point), r.D(r.q.startTime), r.E(beam)});
}

// The glaciation 8 below the camera's look-at point.
CEffect* Row101(RowContext& r) {
    const D3DApplication* app = D3DApplication::Get();
    const D3DXVECTOR3 look = app ? app->lookAt : D3DXVECTOR3(0, 0, 0);
    const D3DXVECTOR3 point(look.x, look.y - 8, r.q.position.z - 1);
    return r.Call(Op::CGlaciation, {r.Pt(point), r.D(1.3), r.D(0), r.S(1.3f / 10)});
}

CEffect* FireBallRow(RowContext& r) { // 110-113
    return r.Call(Op::CFireBall, {r.Q(), r.S(), r.I(r.row.aux)});
}

CEffect* FireShootRow(RowContext& r) { // 114-117, 158: aux is the kind
    static constexpr uint32_t shine[][2] = {{0x6464C8, 0x3232C8},
                                            {0x969632, 0xC86432},
                                            {0xC86496, 0x643296},
                                            {0x32C832, 0x329632},
                                            {0xC86432, 0xC83232}};
    const auto& flash = shine[r.row.aux];
    r.Call(Op::SpawnShineFlash, {r.P(), r.C(flash[0]), r.S(2), r.C(flash[1]), r.D(0.5), r.D(0)});
    return r.Call(Op::SpawnEffect114, {r.Q(), r.I(r.row.aux)});
}

CEffect* FireBurstRow(RowContext& r) { // 121-125: aux is the colour
    return r.Call(Op::SpawnEffect121, {r.Q(), r.C((uint32_t)r.row.aux), r.Q()});
}

CEffect* Row144(RowContext& r) {
    r.Call(Op::SpawnEffect144, {r.P(), r.I(1), r.S(), r.F(r.angle * 1.5707964f), r.F(1.0f), r.F(1.4f),
                                r.S(1.5f), r.I(0), r.I(0)});
    r.Call(Op::SpawnEffect137, {r.Q()});
    r.Call(Op::CHitThrust2, {r.P(), r.Pt(D3DXVECTOR3(r.angle, 0, 0)), r.I(0), r.S(0.5f)});
    return r.Call(Op::CFlareBurst, {r.P(), r.D(0.6), r.D(r.q.startTime), r.F(r.angle), r.S()});
}

CEffect* Row154(RowContext& r) {
    SEffectRequest copy = r.q;
    copy.SetValue(90.0f);
    copy.SetValue2(3.0f);
    r.CallFor(copy, Op::SpawnEffect154, {r.Q(), r.Pt(r.q.position), r.D(0)});
    r.Sound(u"sb024");
    const int32_t further = CappedCount(154, std::isfinite(r.value) ? (double)TruncToInt(r.value) - 1 : 0);
    for (int32_t k = 1; k <= further; ++k) {
        const D3DXVECTOR3 offset((float)(EffectRandomBetween(-r.s, r.s)),
                                 (float)EffectRandomBetween(-r.s / 2, r.s / 2), 0);
        r.CallFor(copy, Op::SpawnEffect154, {r.Q(), r.Pt(r.q.position + offset), r.D(k * 0.05)});
        r.Sound(u"sb024", 100, k * 0.05);
    }
    return nullptr;
}

// The camera-plane slashes: 175 with four short streaks, 176 with eight and a second set of twelve.
CEffect* Row175(RowContext& r) {
    if (r.row.aux == 0)
        return r.Call(Op::SpawnEffect175, {r.P(), r.S(), r.F(r.value), r.C(0x8CDC4669), r.C(0xC8DC4669),
                                           r.C(0x8CC86432), r.C(0), r.I(4), r.F(0.8f)});
    return r.Call(Op::SpawnEffect175, {r.P(), r.S(), r.F(r.value), r.C(0x8CDC4669), r.C(0xC8DC4669),
                                       r.C(0x8CC86432), r.C(0xF0C83232), r.I(8), r.F(1.1f)});
}

CEffect* Row184(RowContext& r) {
    r.Call(Op::SpawnEffect181, {r.P(), r.S(), r.I(0)});
    for (int k = 0; k < 6; ++k) {
        const double a = k * kEffectFactoryCompositeRowsLowPi / 3;
        const D3DXVECTOR3 point =
            r.q.position + D3DXVECTOR3((float)(std::cos(a) * r.s * 0.8), 0, (float)(std::sin(a) * r.s * 0.8));
        r.Call(Op::CSkillHit10, {r.I(16), r.I(1), r.D(0), r.I(1), r.Pt(point), r.I(k)});
    }
    return nullptr;
}

CEffect* Row208(RowContext& r) {
    return r.Call(Op::CVeskStrike,
                  {r.I(16), r.I(1), r.D(0), r.I(5), r.I(1), r.N("effect\\obj033"), r.I(20), r.F(1.0f),
                   r.F(1.0f), r.I(0), r.D(0.5), r.D(0.5), r.D(0.5), r.F(r.s / 7), r.S(), r.P(), r.F(25.0f),
                   r.F(r.angle + (float)kEffectFactoryCompositeRowsLowPi), r.I(0)});
}

CEffect* FireBreathRow(RowContext& r) { // 216-219: aux is the colour
    const D3DXVECTOR3 d = r.q.target - r.q.position;
    const double duration = std::sqrt((double)d.x * d.x + (double)d.y * d.y + (double)d.z * d.z) / 100;
    const int32_t n = std::max<int32_t>(1, CappedCount(r.q.id, std::isfinite(r.value) ? r.value / 0.2 : 0));
    for (int32_t k = 0; k < n; ++k)
        r.Call(Op::CFireBreath, {r.I(16), r.I(1), r.D(-0.2 * k), r.I(1), r.D(duration), r.P(), r.T(), r.S(),
                                 r.C((uint32_t)r.row.aux), r.I(1)});
    return nullptr;
}

CEffect* HitSetFlashRow(RowContext& r,
                        bool fan) { // 292, 293: the element from `value2`, the angle from `value`
    const auto c = r.Colours(Op::GetHitColorSet, r.Value2Trunc()); // core, glow, streak, fan
    const float rotation = HitAngleRadians(r.value, r.angle);
    r.Call(Op::SpawnImpactFlash,
           {r.P(), r.C(c[0]), r.S(), r.F(rotation), r.C(c[1]), r.F(1.2f), r.I(1), r.D(0)});
    r.Call(Op::SpawnHitStreaksN, {r.P(), r.C(c[2]), r.S(1.1f), r.I(8), r.F(0.15f), r.D(0), r.D(0.6)});
    if (fan)
        r.Call(Op::SpawnHitStreakFan, {r.P(), r.C(c[3]), r.S(1.2f), r.I(12), r.F(0.5f), r.D(0), r.D(0.8)});
    return nullptr;
}

CEffect* Row295(RowContext& r) { // 295, 296 (aux 1: two rings too)
    const int32_t selector = HitSelector(r);
    const uint32_t hit = r.Colour(Op::GetHitColor, selector);
    const uint32_t shade = r.Colour(Op::GetHitShadeColor, selector);
    const uint32_t glow = r.Colour(Op::GetHitGlowColor, selector);
    r.Call(Op::SpawnEffect295d, {r.P(), r.C(hit), r.S(), r.C(glow), r.C(shade)});
    r.Call(Op::SpawnHitStreaksDelayed, {r.P(), r.C(hit), r.S(), r.I(12), r.F(1.0f), r.D(0), r.D(1.0)});
    if (r.row.aux) {
        const uint32_t ring = (hit & 0x00FFFFFFu) | ((hit >> 25) << 24); // alpha halved
        for (int k = 0; k < 2; ++k)
            r.Call(Op::SpawnSpreadBillboardSqrt,
                   {r.P(), r.C(ring), r.S(1.5f), r.D(-0.05 * k), r.N("circle_11"), r.D(0.4)});
    }
    return nullptr;
}

CEffect* Row285(RowContext& r) { // 285, 286 (aux 1: a fan too)
    r.Call(Op::SpawnImpactGlow, {r.P(), r.C(0xDCC83232), r.S(), r.D(0)});
    r.Call(Op::SpawnHitStreaksN, {r.P(), r.C(0x8CC85032), r.S(1.1f), r.I(8), r.F(0.15f), r.D(0), r.D(0.6)});
    if (r.row.aux)
        r.Call(Op::SpawnHitStreakFan,
               {r.P(), r.C(0xF0C83232), r.S(1.2f), r.I(12), r.F(0.5f), r.D(0), r.D(0.8)});
    r.Call(Op::SpawnEffect285, {r.P(), r.C(0xC8C85032), r.S(0.8f), r.D(0)});
    PS(r, Op::SpawnEffect285b);
    PS(r, Op::SpawnEffect285c);
    return nullptr;
}

} // namespace

int32_t HitSelector(RowContext& r) {
    return r.ValueTrunc();
}

CEffect* HitSetGlowRow(RowContext& r, CatalogOp set, HitGlow glow, bool fan, int32_t type, float size,
                       double delay) {
    const auto c = r.Colours(set, type); // streak, ring, glow, fan
    if (glow != HitGlow::None)
        r.Call(Op::SpawnImpactGlow,
               {r.P(), r.C(c[2]), r.F(glow == HitGlow::Half ? size / 2 : size), r.D(delay)});
    r.Call(Op::SpawnHitStreaksN,
           {r.P(), r.C(c[0]), r.F(1.1f * size), r.I(8), r.F(0.15f), r.D(delay), r.D(0.6)});
    if (fan)
        r.Call(Op::SpawnHitStreakFan,
               {r.P(), r.C(c[3]), r.F(1.2f * size), r.I(12), r.F(0.5f), r.D(delay), r.D(0.8)});
    return r.Call(Op::SpawnEffect285, {r.P(), r.C(c[1]), r.F(0.8f * size), r.D(delay)});
}

void AddCompositeRowsLow(RowTable& table) {
    SetRows(table, {1}, Entry([](RowContext& r) {
                return r.Call(Op::CExplode, {r.P(), r.S(), r.I(1), r.C(0x8CC85032), r.I(1), r.I(0), r.D(0.5),
                                             r.F(std::max(1.3f, r.s * 0.3f)), r.F(0)});
            }));
    SetRows(table, {2}, Entry([](RowContext& r) { return PS(r, Op::SpawnDustPuffs); }));
    SetRows(table, {6}, Entry(Row6));
    SetRows(table, {7}, Entry(ComboRow, 0, 0));
    SetRows(table, {8}, Entry(ComboRow, 0, 1));
    SetRows(table, {9}, Entry([](RowContext& r) {
                PS(r, Op::CMagicSquare);
                r.Call(Op::SpawnRisingGlows, {r.P(), r.C(0xC83232C8), r.S(), r.I(5), r.D(0)});
                r.Call(Op::SpawnRisingGlows, {r.P(), r.C(0xC86464C8), r.S(), r.I(5), r.D(0.3)});
                return r.Call(Op::SpawnRisingGlows, {r.P(), r.C(0xC86464C8), r.S(), r.I(5), r.D(0.6)});
            }));
    SetRows(table, {10}, Entry(ComboRow, kRowInterface, 2));
    SetRows(table, {11}, Entry([](RowContext& r) {
                r.Call(Op::SpawnSparkBurstScaled, {r.P(), r.C(0xC8C86432), r.S()});
                return PS(r, Op::SpawnHitBurst);
            }));
    SetRows(table, {18}, Entry([](RowContext& r) {
                PS(r, Op::SpawnEffect18);
                return r.Call(Op::SpawnHitBurst, {r.P(), r.C(0xF0C85032), r.S(), r.I(2), r.F(1.0f)});
            }));
    SetRows(table, {19}, Entry(ArrowRow, 0, 0));
    SetRows(table, {34}, Entry([](RowContext& r) {
                return r.Call(Op::CBatPoison,
                              {r.F(r.s / 3), r.F(0.6f), r.P(), r.C(0xA0C86496), r.C(0x78C86496), r.I(5)});
            }));
    SetRows(table, {35}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect35); }));
    SetRows(table, {36}, Entry([](RowContext& r) {
                return (CEffect*)CThunderBall::Create(&r.q.position, r.s, 1.0f, false, 1.0);
            }));
    SetRows(table, {37}, Entry([](RowContext& r) {
                return r.Call(Op::CBatFailItem,
                              {r.F(r.s / 3), r.F(0.8f), r.P(), r.C(0xA0B4B4B4), r.C(0x78B4B4B4)});
            }));
    SetRows(table, {47}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect46, {r.P(), r.F(3)});
                return r.Call(Op::CFireStorm, {r.P(), r.I(0), r.F(1.6f)});
            }));
    SetRows(table, {49}, Entry([](RowContext& r) {
                return r.Call(Op::CGlaciation, {r.P(), r.D(0.6), r.D(0), r.F(1.0f)});
            }));
    SetRows(table, {59}, Entry([](RowContext& r) {
                return r.Call(Op::CTornado, {r.P(), r.F(10.8f), r.F(36)});
            }));
    SetRows(table, {60}, Entry([](RowContext& r) {
                CEffect* fire = PS(r, Op::CFire);
                FireSounds(r, u"ef064", u"ef228");
                return fire;
            }));
    // Three blades flying to the target and the wind burst there as they arrive.
    SetRows(table, {64}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect64, {r.P(), r.T(), r.F(r.s == 0 ? 5.0f : r.s), r.D(r.value)});
            }));
    SetRows(table, {65}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect65); }));
    SetRows(table, {67}, Entry(Row67));
    SetRows(table, {73}, Entry(ArrowRow, 0, 2));
    SetRows(table, {84}, Entry(Row84));
    SetRows(table, {90}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect90, {r.P(), r.S(), r.F(r.angle)});
            }));
    SetRows(table, {92}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect29, {r.P(), r.S(3)});
                return r.Call(Op::SpawnEffect81, {r.P(), r.T(), r.S(), r.I(0)});
            }));
    SetRows(table, {94}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect94); }));
    SetRows(table, {95}, Entry([](RowContext& r) { return PS(r, Op::CMorningShot); }));
    SetRows(table, {97, 126, 143},
            Entry([](RowContext& r) { return r.Call(Op::SpawnEffect97, {r.Q()}); }, kRowReturns));
    SetRows(table, {100},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CBlizzard, {r.Q(), r.S()});
                },
                kRowReturns));
    SetRows(table, {101}, Entry(Row101, kRowReturns));
    SetRows(table, {102, 127},
            Entry(
                [](RowContext& r) {
                    const D3DXVECTOR3 at(r.q.position.x, 0.3f, r.q.position.z - 1.0f);
                    return r.Call(Op::CThunderVolt, {r.Pt(at), r.S(), r.D(r.value), r.D(r.q.startTime)});
                },
                kRowReturns));
    SetRows(table, {105}, Entry(Row105, kRowReturns));
    SetRows(table, {107},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CBlackHole, {r.Q(), r.S(), r.D(r.value), r.P(), r.D(r.q.startTime)});
                },
                kRowReturns));
    for (int id = 110; id <= 113; ++id)
        SetRows(table, {id}, Entry(FireBallRow, kRowReturns, id - 110));
    for (int id = 114; id <= 117; ++id)
        SetRows(table, {id}, Entry(FireShootRow, kRowReturns, id - 114));
    SetRows(table, {158}, Entry(FireShootRow, kRowReturns, 4));
    SetRows(table, {118},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CRotateFireBall, {r.Q(), r.S()});
                },
                kRowReturns));
    SetRows(table, {119},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CFireBreath2, {r.Q(), r.S(), r.I(0)});
                },
                kRowReturns));
    SetRows(table, {120},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CFireBreath2, {r.Q(), r.S(), r.I(1)});
                },
                kRowReturns));
    const uint32_t burstColours[] = {0xC8C85032, 0xC86464C8, 0xC832C832, 0xC8969632, 0xC8643296};
    for (int id = 121; id <= 125; ++id)
        SetRows(table, {id}, Entry(FireBurstRow, kRowReturns, (int32_t)burstColours[id - 121]));
    SetRows(table, {131, 133, 156},
            Entry(
                [](RowContext& r) {
                    // 131 rises, 133 and 156 fall; 156 is purple.
                    return r.Call(Op::CUpperHitEx, {r.P(), r.F(r.angle), r.S(), r.I(r.q.id == 131 ? 1 : 0),
                                                    r.I(r.q.id == 156 ? 0 : 1)});
                },
                kRowReturns));
    SetRows(
        table, {137},
        Entry(
            [](RowContext& r) {
                r.Call(Op::SpawnEffect137, {r.Q()});
                return r.Call(Op::CHitThrust2, {r.P(), r.Pt(D3DXVECTOR3(r.angle, 0, 0)), r.I(0), r.S(0.5f)});
            },
            kRowReturns));
    SetRows(table, {139}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnSmokePuffPair, {r.P(), r.C(0xA0F0F0F0), r.S()});
            }));
    SetRows(table, {144}, Entry(Row144, kRowReturns));
    SetRows(table, {154}, Entry(Row154));
    SetRows(table, {164}, Entry([](RowContext& r) {
                PS(r, Op::SpawnHitStreaks);
                return PS(r, Op::SpawnHitBurst);
            }));
    SetRows(table, {165}, Entry([](RowContext& r) {
                PS(r, Op::SpawnHitStreaks);
                PS(r, Op::SpawnHitBurst);
                return PS(r, Op::SpawnHitStreakFan);
            }));
    SetRows(table, {168}, Entry([](RowContext& r) {
                PS(r, Op::SpawnImpactFlash);
                return r.Call(Op::SpawnHitStreaksN, {r.P(), r.S(), r.I(8)});
            }));
    SetRows(table, {171}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnStandardHit, {r.P(), r.S(), r.F(r.value)});
            }));
    SetRows(table, {172}, Entry([](RowContext& r) { return PS(r, Op::SpawnSparkBurst); }));
    SetRows(table, {175}, Entry(Row175, 0, 0));
    SetRows(table, {176}, Entry(Row175, 0, 1));
    SetRows(table, {178},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CCombo, {r.P(), r.S(), r.I(3)});
                },
                kRowInterface));
    SetRows(table, {179},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CCombo, {r.P(), r.S(), r.I(4)});
                },
                kRowInterface));
    SetRows(table, {184}, Entry(Row184));
    SetRows(table, {185}, Entry([](RowContext& r) {
                r.Call(Op::SpawnHitStreaks, {r.P(), r.C(0xC8C86432), r.S(), r.F(0.2f), r.D(0), r.D(1.0)});
                r.Call(Op::CSkillHit1, {r.P(), r.S(0.15f)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {190}, Entry([](RowContext& r) {
                return r.Call(Op::CIceNeedle2, {r.P(), r.S(), r.F(r.angle)});
            }));
    SetRows(table, {193}, Entry([](RowContext& r) {
                return r.Call(Op::CGodPower, {r.P(), r.S(), r.F(r.angle)});
            }));
    SetRows(table, {194}, Entry([](RowContext& r) {
                return r.Call(Op::CSwordSkill, {r.P(), r.S(), r.F(r.angle), r.I(0)});
            }));
    SetRows(table, {195}, Entry([](RowContext& r) {
                return r.Call(Op::CSwordSkill, {r.P(), r.S(), r.F(r.angle), r.I(1)});
            }));
    SetRows(table, {196}, Entry([](RowContext& r) {
                return r.Call(Op::CYayoiSkill7, {r.P(), r.I(1), r.D(0), r.S()});
            }));
    SetRows(table, {197}, Entry([](RowContext& r) { return PS(r, Op::CSwordSkill04); }));
    SetRows(table, {198}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect198); }));
    SetRows(table, {208}, Entry(Row208));
    SetRows(table, {211}, Entry([](RowContext& r) {
                r.Call(Op::CAria, {r.Pt(r.q.position + D3DXVECTOR3(0, 4, 0)), r.I(0), r.F(10.0f), r.D(0.8),
                                   r.C(0xFFC86432), r.C(0xFFC85032), r.C(0xFFC83232)});
                r.Call(Op::CLimeBomb, {r.P(), r.F(17.0f), r.D(3.0)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {212}, Entry([](RowContext& r) {
                r.Call(Op::CAria, {r.Pt(r.q.position + D3DXVECTOR3(0, 4, 0)), r.I(0), r.F(10.0f), r.D(0.8),
                                   r.C(0xFF6464C8), r.C(0xFF3232C8), r.C(0xFF5032C8)});
                r.Call(Op::CSheenaBomb, {r.P(), r.F(17.0f), r.D(3.0)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {215}, Entry([](RowContext& r) {
                CEffect* fire = PS(r, Op::CFire);
                FireSounds(r, u"ef063", u"ef064");
                return fire;
            }));
    SetRows(table, {216}, Entry(FireBreathRow, 0, (int32_t)0xC8C85032));
    SetRows(table, {217}, Entry(FireBreathRow, 0, (int32_t)0xC86464C8));
    SetRows(table, {218}, Entry(FireBreathRow, 0, (int32_t)0xC8969632));
    SetRows(table, {219}, Entry(FireBreathRow, 0, (int32_t)0xC832C832));
    SetRows(table, {220}, Entry([](RowContext& r) {
                r.Call(Op::SpawnShineFlash, {r.P(), r.C(0xC86432), r.S(3), r.C(0xC83232), r.D(2.0), r.D(0)});
                return r.Call(Op::CLaser, {r.P(), r.S(), r.F(r.angle)});
            }));
    SetRows(table, {221}, Entry([](RowContext& r) {
                return r.Call(Op::CLastCurse,
                              {r.I(16), r.I(1), r.D(0), r.I(5), r.I(0), r.D(3.0), r.P(), r.F(r.s / 10)});
            }));
    // The column splash with two orange rings 0.08 s apart and a white one twice their size.
    SetRows(table, {222}, Entry([](RowContext& r) {
                PS(r, Op::SpawnEffect180);
                for (double start : {0.0, -0.08})
                    r.Call(Op::SpawnSpreadPlaneSqrt,
                           {r.P(), r.N("circle_11"), r.C(0x64C86432), r.S(2), r.D(0.4), r.D(start)});
                r.Call(Op::SpawnSpreadPlaneSqrt,
                       {r.P(), r.N("circle_04"), r.C(0x64FFFFFF), r.S(4), r.D(0.4), r.D(0)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {223}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect181, {r.P(), r.S(), r.I(0)});
                Repeat(r, Op::SpawnSpreadPlaneSqrt, 2);
                return (CEffect*)nullptr;
            }));
    // The ring column, then ten glows rising through it 0.05 s apart.
    SetRows(table, {234}, Entry([](RowContext& r) {
                PS(r, Op::SpawnEffect234);
                for (int i = 0; i < 10; ++i)
                    r.Call(Op::SpawnEffect234b, {r.P(), r.S(), r.D(0.05 * i)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {242}, Entry([](RowContext& r) {
                PS(r, Op::SpawnEffect241);
                return r.Call(Op::CThunderBeam,
                              {r.P(), r.F(0), r.I(1), r.I(1), r.D(1.0), r.F(0.35f), r.S(20.0f / 14)});
            }));
    // Ten thrusts 0.1 s apart from random points round the position, all along the request's yaw.
    SetRows(table, {249}, Entry([](RowContext& r) {
                static constexpr quillon::fx_real_range_t kUnit{0.0f, 1.0f};
                const D3DXVECTOR3 direction(std::sin(r.angle), 0, std::cos(r.angle));
                for (int k = 0; k < 10; ++k) {
                    const float pitch =
                        (float)(2 * kEffectFactoryCompositeRowsLowPi) * quillon::fx_random_real(kUnit);
                    const float yaw =
                        (float)(2 * kEffectFactoryCompositeRowsLowPi) * quillon::fx_random_real(kUnit);
                    D3DXVECTOR3 d;
                    DirectionFromAngles(&d, pitch, yaw);
                    r.Call(Op::SpawnEffect90,
                           {r.Pt(r.q.position + 0.5f * r.s * d), r.S(), r.D(0.1 * k), r.Pt(direction)});
                }
                return (CEffect*)nullptr;
            }));
    SetRows(table, {255}, Entry([](RowContext& r) {
                Repeat(r, Op::SpawnEffect255, 100);
                PS(r, Op::SpawnSparkShower);
                return PS(r, Op::SpawnEffect198);
            }));
    for (int id = 271; id <= 272; ++id)
        SetRows(table, {id},
                Entry(
                    [](RowContext& r) {
                        return r.Call(Op::CArrow,
                                      {r.P(), r.T(), r.D(r.value), r.F(r.value2), r.S(), r.I(r.row.aux)});
                    },
                    0, id - 271));
    // A blue arrow of the strongest hit.
    SetRows(table, {273}, Entry([](RowContext& r) {
                return r.Call(Op::CArrow, {r.P(), r.T(), r.D(r.value), r.F(r.value2), r.S(), r.S(0.4f),
                                           r.S(3), r.I(3), r.I(1), r.I(0)});
            }));
    SetRows(table, {278}, Entry([](RowContext& r) { return PS(r, Op::CSetTrap); }, kRowReturns));
    SetRows(table, {280}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect280, {r.P(), r.S(), r.D(r.value)});
            }));
    SetRows(table, {281},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CSimpleHeal, {r.I(16), r.I(1), r.D(0), r.I(0), r.P(), r.S(),
                                                    r.C(0x005050F0), r.I(200), r.I(2), r.I(0), r.I(0)});
                },
                kRowReturns));
    SetRows(table, {282},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CGroundFire, {r.P(), r.S(), r.I(0)});
                },
                kRowReturns));
    SetRows(table, {283},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CGroundFire, {r.P(), r.S(), r.I(1)});
                },
                kRowReturns));
    SetRows(table, {285}, Entry(Row285, 0, 0));
    SetRows(table, {286}, Entry(Row285, 0, 1));
    SetRows(table, {292}, Entry([](RowContext& r) { return HitSetFlashRow(r, false); }));
    SetRows(table, {293}, Entry([](RowContext& r) { return HitSetFlashRow(r, true); }));
    SetRows(table, {295}, Entry(Row295, 0, 0));
    SetRows(table, {296}, Entry(Row295, 0, 1));
    // 297 to 302: the element from `value`.
    SetRows(table, {297}, Entry([](RowContext& r) {
                return HitSetGlowRow(r, Op::GetHitColorSet2, HitGlow::None, false, HitSelector(r), r.s, 0);
            }));
    SetRows(table, {298}, Entry([](RowContext& r) {
                return HitSetGlowRow(r, Op::GetHitColorSet2, HitGlow::Full, false, HitSelector(r), r.s, 0);
            }));
    SetRows(table, {299}, Entry([](RowContext& r) {
                return HitSetGlowRow(r, Op::GetHitColorSet2, HitGlow::Full, true, HitSelector(r), r.s, 0);
            }));
}

} // namespace effectfactory
