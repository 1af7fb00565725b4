// Composite rows of ids 300 to 731: several catalog calls, objects the entry builds itself, returned main
// effects and the sounds that depend on the request. Constants the rows do not fix are chosen here once.
#include "effects/EffectFactoryRows.h"

#include "effects/Effect.h"
#include "effects/EffectRandom.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/Lightning.h"
#include "qlib/Xorshift.h"

#include <cfloat>
#include <cmath>

namespace effectfactory {
namespace {

// A slash: position, flag, s, two floats, two floats, an integer, a count, start 0.
struct Slash {
    int id;
    int32_t flag;
    bool fromRequest; // `value` and angle, else the largest float twice
    float a;
    float bTimesS; // s x this (0: 0)
    int32_t c, count;
};
constexpr Slash kSlashes[] = {{321, 0, true, 1.0f, 0, 0, 4},  {322, 1, true, 1.4f, 1.5f, 0, 4},
                              {323, 1, true, 3.0f, 2, 1, 4},  {468, 1, false, 3.0f, 2, 1, 4},
                              {610, 1, false, 3.0f, 0, 1, 4}, {611, 1, false, 3.0f, 0, 1, 3}};

// Two "circle_11" rings of the size, the second 0.08 s late, and a "circle_04" ring of twice the size.
void FootRings(RowContext& r, float size, D3DCOLOR colour) {
    for (double start : {0.0, -0.08})
        r.Call(Op::SpawnSpreadBillboardSqrt,
               {r.P(), r.C(colour), r.F(size), r.D(start), r.N("circle_11"), r.D(0.4)});
    r.Call(Op::SpawnSpreadBillboardSqrt,
           {r.P(), r.C(0x64FFFFFF), r.F(2 * size), r.D(0), r.N("circle_04"), r.D(0.4)});
}

CEffect* SlashRow(RowContext& r) {
    const Slash& x = kSlashes[r.row.aux];
    const float first = x.fromRequest ? r.value : FLT_MAX;
    const float second = x.fromRequest ? r.angle : FLT_MAX;
    return r.Call(Op::SpawnSlashHit, {r.P(), r.I(x.flag), r.S(), r.F(first), r.F(second), r.F(x.a),
                                      r.F(r.s * x.bTimesS), r.I(x.c), r.I(x.count), r.D(0.0)});
}

// Id 331's combo colours by `value` truncated.
CEffect* Row331(RowContext& r) {
    static constexpr uint32_t pairs[][2] = {{0x64C86432, 0x78C83232}, {0x646464C8, 0x783232C8},
                                            {0x6464FA14, 0x78145014}, {0x64969632, 0x78502814},
                                            {0x64643296, 0x7828143C}, {0x64C86432, 0x78502814}};
    const int32_t selector = r.ValueTrunc();
    const uint32_t first = selector >= 1 && selector <= 6 ? pairs[selector - 1][0] : 0x646464C8;
    const uint32_t second = selector >= 1 && selector <= 6 ? pairs[selector - 1][1] : 0x786464C8;
    return r.Call(Op::CCombo, {r.P(), r.S(), r.C(first), r.C(second)});
}

CEffect* Row372(RowContext& r) {
    if (r.value == 0)
        r.Call(Op::CUpper, {r.P(), r.C(0xC8000000), r.S(), r.F(1.0f), r.I(1), r.I(5)});
    return r.Call(Op::CEffectEnchant, {r.P(), r.F(r.value2 * r.s), r.C(0x64000000)});
}

CEffect* Row392(RowContext& r) {
    r.Call(Op::SpawnEffect20, {r.P(), r.S(), r.F(r.value)});
    const D3DXVECTOR3 raised = r.q.position + D3DXVECTOR3(0, r.value, 0);
    for (int k = 0; k < 2; ++k)
        r.Call(Op::CSakura, {r.I(16), r.I(1), r.D(-0.2 * k), r.I(5), r.N("leaf00"), r.I(0), r.D(3.0),
                             r.Pt(raised), r.F(0.5f), r.C(0xD2FFFFFF), r.F(r.s * 1.3f * 1.4f),
                             r.I(TruncToInt(r.s * 1.3f * 10)), r.I(0), r.F(r.q.position.y), r.I(2), r.I(1)});
    return nullptr;
}

CEffect* Row405(RowContext& r) {
    for (int k = 0; k < 3; ++k) {
        const D3DXVECTOR3 at = r.q.position + D3DXVECTOR3(0, k * r.s * 0.4f, 0);
        const float size = r.s + 0.1f * k;
        r.Call(Op::SpawnEffect404, {r.Pt(at), r.F(0.6f), r.F(size), r.F(size), r.D(1.0), r.D(k * 0.3)});
    }
    r.Call(Op::SpawnEffect405, {r.P(), r.F(0.4f), r.S(), r.D(0)});
    return r.Call(Op::CUpper, {r.P(), r.C(0xC864FA14), r.S(), r.F(1.0f), r.I(1), r.I(5)});
}

CEffect* Row422(RowContext& r) {
    CEffect* rain = r.Call(Op::CCurseRain, {r.I(16), r.I(1), r.D(0), r.I(5), r.P(), r.S(), r.I(0), r.I(0)});
    r.Sound(u"ef940");
    for (int k = 0; k < 3; ++k)
        r.Sound(u"ef077", 100, k);
    for (int k = 0; k < 5; ++k)
        r.Sound(u"ef807z", 100, 0.75 + 0.5 * k);
    for (int k = 0; k < 40; ++k) {
        r.Sound(u"ef703", 100, 0.75 + 2 * EffectRandomReal(kEffectUnitDoubleBelowOne));
        r.Sound(u"ef704", 100, 0.75 + 2 * EffectRandomReal(kEffectUnitDoubleBelowOne));
    }
    return rain;
}

// Fans of streaks one after another, 0.05 s apart.
void FanTrain(RowContext& r, int fans) {
    for (int k = 0; k < fans; ++k)
        r.Call(Op::SpawnHitStreakFan, {r.P(), r.S(1.2f), r.D(0.05 * k)});
}

CEffect* Row455(RowContext& r) {
    for (int k = 0; k < 5; ++k) {
        const double delay = 0.07 * k;
        r.Call(Op::SpawnImpactFlash, {r.P(), r.S(), r.D(delay)});
        r.Call(Op::SpawnHitStreaksN, {r.P(), r.S(), r.I(8), r.D(delay)});
        r.Call(Op::SpawnHitBurst, {r.P(), r.S(), r.D(delay)});
    }
    return nullptr;
}

// Id 461's spark and streak colours by `variant`.
CEffect* Row461(RowContext& r) {
    static constexpr uint32_t pairs[][2] = {{0xC8C85032, 0xF0C83232}, {0xC86464C8, 0xF03232C8},
                                            {0xC864FA14, 0xF0145014}, {0xC8969632, 0xF03C3C14},
                                            {0xC8643296, 0xF050283C}, {0xC8C86432, 0xF0C85032}};
    const int32_t v = r.q.variant;
    const uint32_t spark = v >= 1 && v <= 6 ? pairs[v - 1][0] : 0xC8C86432;
    const uint32_t streak = v >= 1 && v <= 6 ? pairs[v - 1][1] : 0xF0C83232;
    r.Call(Op::SpawnSparkBurstScaled, {r.P(), r.C(spark), r.S()});
    PS(r, Op::SpawnHitBurst);
    return r.Call(Op::SpawnHitStreakFan, {r.P(), r.C(streak), r.S()});
}

// Id 511's skill colour by `variant`.
CEffect* Row511(RowContext& r) {
    static constexpr uint32_t colours[] = {0xC8C85032, 0xC86464C8, 0xA064FA14, 0xC8969632,
                                           0xC8643296, 0xC8C86432, 0xC86464C8};
    const int32_t v = r.q.variant;
    const float size = std::max(3.0f, r.s);
    return r.Call(Op::CSkill, {r.P(), r.F(size), r.C(v >= 1 && v <= 7 ? colours[v - 1] : 0xC8FFFFFF),
                               r.D(1.2), r.F(4 * size)});
}

CEffect* Row552(RowContext& r) {
    // The entry makes the first wave, so the impact counts two made of its total of three.
    r.Call(Op::SpawnCylinderWave, {r.P(), r.S(), r.C(0x4B6464C8), r.D(0.4), r.C(0x5AC86432)});
    return r.Call(Op::CWaveImpact, {r.I(16), r.I(1), r.D(0), r.I(5), r.D(0.4), r.D(0.1), r.P(), r.S(),
                                    r.C(0x4B6464C8), r.C(0x5AC86432), r.I(3), r.I(2)});
}

CEffect* Row585(RowContext& r) {
    for (int k = 0; k < 2; ++k)
        r.Call(Op::SpawnSpreadPlaneSqrt,
               {r.P(), r.N("circle_11"), r.C(0x64FFFFFF), r.S(4), r.D(0.4), r.D(-0.08 * k)});
    return r.Call(Op::CResonance, {r.I(16), r.I(1), r.D(0), r.I(5), r.P(), r.S(), r.I(0)});
}

// Id 606: the capture effect in the colour of `variant`.
CEffect* Row606(RowContext& r) {
    return r.Call(Op::SpawnEffect606, {r.P(), r.S(), r.I(r.q.variant)});
}

CEffect* Row660(RowContext& r) {    // 660-662: aux is the number of talismans
    const bool flag = r.value != 0; // a NaN counts as stuck
    // The sounds follow the last talisman, which lands 0.7 s after it starts.
    double t = 0;
    for (int k = 0; k < r.row.aux; ++k) {
        r.Call(Op::SpawnEffect660, {r.P(), r.I(r.q.variant), r.S(), r.I(flag), r.D(0.08 * k)});
        t = 0.08 * k + 0.7;
    }
    r.Sound(u"ef037");
    if (flag) {
        r.Sound(u"ef906", 90, t);
        r.Sound(u"ef014", 100, t);
    } else {
        r.Sound(u"se023", 100, t);
    }
    return nullptr;
}

CEffect* Row672(RowContext& r) { // mirrored when the request faces the other way
    return r.Call(Op::CCutIn,
                  {r.I(r.ValueTrunc()), r.I(0), r.I(r.Value2Trunc()), r.F(1.0f), r.Pt(D3DXVECTOR3(0, 0, 0)),
                   r.Pt(D3DXVECTOR3(r.s, r.s, 0)), r.I(r.angle < 0), r.I(0)});
}

// Id 673's combo colours by `variant`.
CEffect* Row673(RowContext& r) {
    uint32_t first = 0xC832C832, second = 0x78145014;
    switch (r.q.variant) {
    case 1:
        first = 0xC8C86432, second = 0x78C83232;
        break;
    case 4:
        first = 0xC8969632, second = 0x78502814;
        break;
    case 5:
        first = 0xC8643296, second = 0x7828143C;
        break;
    case 7:
        first = 0xC86464C8, second = 0x783232C8;
        break;
    default:
        break;
    }
    const uint32_t halved = ((first >> 24) / 2) << 24 | (first & 0x00FFFFFF);
    r.Call(Op::CCombo, {r.P(), r.S(), r.C(halved), r.C(second)});
    r.Call(Op::CUpper, {r.P(), r.C(first), r.S(), r.S(1.0f / 3), r.I(1), r.I(5)});
    return r.Call(Op::CEffectEnchant, {r.P(), r.S(), r.C(halved)});
}

// Id 679 draws its strikes from a fixed seed, so the pattern is the same on every call; the program's
// random state is put back afterwards, as if the row had drawn nothing.
constexpr quillon::Xorshift::global_state_t kStrikeSeed{0x6B43A9B5u, 0x1F83D9ABu, 0x5BE0CD19u, 0x2545F491u};

CEffect* Row679(RowContext& r) {
    const quillon::Xorshift::global_state_t saved = quillon::Xorshift::global_state;
    quillon::Xorshift::global_state = kStrikeSeed;
    const double delay = std::isfinite(r.value) ? r.value : 0.0;
    for (int k = 0; k < 16; ++k) {
        const float phi = kEffectTwoPi * catalogkit::R();
        const float reach = std::sqrt(catalogkit::RPrime()) * 5 * r.s;
        const D3DXVECTOR3 at = r.q.position + D3DXVECTOR3(reach * std::cos(phi), 0, reach * std::sin(phi));
        CEffect* volt = r.Call(Op::CThunderVolt, {r.Pt(at), r.S(2.0f / 3), r.D(delay), r.D(0)});
        const double late = 1.2 * catalogkit::R();
        if (volt)
            volt->time = -late;
        r.Sound(u"ef933", 100, delay + late);
        r.Sound(u"ef931", 100, delay + late);
    }
    quillon::Xorshift::global_state = saved;
    r.Sound(u"ef930", 100, delay);
    return nullptr;
}

CEffect* Row686(RowContext& r) {
    for (int k = 0; k < 20; ++k) {
        D3DXVECTOR3 direction;
        EffectRandomDirection(&direction);
        const D3DXVECTOR3 at = r.q.position + direction * (k * r.s * 0.8f / 20);
        const double size = (0.2 * EffectRandomReal(kEffectUnitDoubleBelowOne) + 0.2) * r.s;
        r.Call(Op::SpawnExplosionSprites, {r.Pt(at), r.I(0), r.D(0.7), r.F((float)size), r.D(-0.006 * k)});
    }
    for (int k = 0; k < 3; ++k)
        r.Call(Op::CExplode,
               {r.P(), r.S(), r.I(1), r.C(0x8CC85032), r.I(1), r.I(0), r.D(0.7), r.S(0.3f), r.F(0)});
    return nullptr;
}

CEffect* Row713(RowContext& r) {
    uint32_t colour = 0xC8C85032;
    int32_t kind = 5;
    if ((colour & 0x00FFFFFF) == 0) {
        colour |= 0x00FFFFFF;
        kind = 6;
    }
    CEffect* barrier = r.Call(
        Op::CMagicBarrier, {r.I(16), r.I(1), r.D(0), r.I(0), r.P(), r.S(), r.C(colour), r.I(255), r.I(kind)});
    // The barrier starts fully built: its emission steps of the first 18 s run now.
    for (int k = 0; k < 60; ++k)
        r.Call(Op::SpawnEffect713, {r.E(barrier), r.D(0.3 * k)});
    return barrier;
}

} // namespace

void AddCompositeRowsHigh(RowTable& table) {
    SetRows(table, {300}, Entry([](RowContext& r) {
                return HitSetGlowRow(r, Op::GetHitColorSet3, HitGlow::Half, false, HitSelector(r), r.s, 0);
            }));
    SetRows(table, {301}, Entry([](RowContext& r) {
                return HitSetGlowRow(r, Op::GetHitColorSet3, HitGlow::Full, false, HitSelector(r), r.s, 0);
            }));
    SetRows(table, {302}, Entry([](RowContext& r) {
                return HitSetGlowRow(r, Op::GetHitColorSet3, HitGlow::Full, true, HitSelector(r), r.s, 0);
            }));
    SetRows(table, {320}, Entry([](RowContext& r) {
                for (int k = 0; k < 8; ++k)
                    r.Call(Op::SpawnCylinderWaveNoDepth, {r.P(), r.S(), r.C(0x3C6464C8), r.D(0.7),
                                                          r.C(0x4664FA14), r.F(1.0f), r.D(-0.07 * k)});
                return (CEffect*)nullptr;
            }));
    for (size_t i = 0; i < sizeof kSlashes / sizeof kSlashes[0]; ++i)
        SetRows(table, {kSlashes[i].id}, Entry(SlashRow, 0, (int32_t)i));
    SetRows(table, {331}, Entry(Row331, kRowInterface));
    SetRows(table, {338}, Entry([](RowContext& r) {
                return r.Call(Op::CGlaciation, {r.P(), r.D(1.3), r.D(0), r.S(1.0f / 5)});
            }));
    SetRows(table, {341}, Entry([](RowContext& r) { return r.Call(Op::CMoveTornado, {r.Q(), r.S()}); }));
    SetRows(table, {342}, Entry([](RowContext& r) {
                return r.Call(Op::CThunderVolt, {r.P(), r.S(2.0f / 3), r.D(r.value), r.D(r.q.startTime)});
            }));
    SetRows(
        table, {343}, Entry([](RowContext& r) {
            // The yellow set at 5/3 of the size, everything after `value` seconds.
            const double delay = std::isfinite(r.value) ? r.value : 0.0;
            HitSetGlowRow(r, Op::GetHitColorSet2, HitGlow::Full, false, 4, r.s * 5 / 3, delay);
            CEffect* volt = r.Call(Op::CThunderVolt, {r.P(), r.S(2.0f / 3), r.D(delay), r.D(r.q.startTime)});
            r.Sound(u"ef933", 100, delay);
            r.Sound(u"ef931", 100, delay);
            return volt;
        }));
    // An orange pillar after the request's delay; the skill's own clock starts that much late too.
    SetRows(table, {344}, Entry([](RowContext& r) {
                return r.Call(Op::CYayoiSkill7, {r.P(), r.I(0), r.D(r.value), r.S(1.75f), r.D(-r.value)});
            }));
    SetRows(table, {363}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect363); }));
    SetRows(table, {364}, Entry([](RowContext& r) {
                return r.Call(Op::CBatFailItem,
                              {r.F(r.s / 3), r.F(0.8f), r.P(), r.C(0xA0C86432), r.C(0x78C86432)});
            }));
    SetRows(table, {365}, Entry([](RowContext& r) {
                return r.Call(Op::CBatBlind,
                              {r.I(16), r.I(1), r.D(0), r.I(5), r.P(), r.S(), r.C(0xA0C86432), r.I(0)});
            }));
    SetRows(table, {372}, Entry(Row372, kRowReturns));
    SetRows(table, {373}, Entry([](RowContext& r) {
                r.Call(Op::SpawnHitStreaksDelayed, {r.P(), r.S(), r.D(0.1)});
                for (int k = 0; k < 2; ++k)
                    r.Call(Op::SpawnSpreadBillboardSqrt, {r.P(), r.S(1.5f), r.D(-0.05 * k)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {385}, Entry([](RowContext& r) {
                Repeat(r, Op::SpawnSpreadPlaneSqrt, 3);
                r.Call(Op::SpawnSparkShower, {r.P(), r.C(0), r.S()});
                r.Call(Op::SpawnSparkShower, {r.P(), r.C(0xC83232), r.S()});
                return r.Call(Op::CHitThrust3, {r.P(), r.S(), r.F(r.angle)});
            }));
    SetRows(table, {392}, Entry(Row392));
    SetRows(table, {394}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect330, {r.P(), r.C(0xC8969632), r.C(0xC8969632), r.S()});
                CThunderBall::Create(&r.q.position, 1.1f * r.s + 7.0f, 0.7f, true, 0.5);
                return (CEffect*)nullptr;
            }));
    // The web with its rings and streaks, the wide spiral with its flash rings.
    SetRows(table, {396}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect93, {r.P(), r.S(), r.I(1)});
            }));
    SetRows(table, {397}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect94, {r.P(), r.S(), r.I(1)});
            }));
    SetRows(table, {398}, Entry([](RowContext& r) {
                PS(r, Op::SpawnEffect159);
                r.Call(Op::SpawnSpreadBillboardSqrt, {r.P(), r.S(), r.I(0)});
                return PS(r, Op::CConcentrate);
            }));
    SetRows(table, {399}, Entry([](RowContext& r) {
                // The untinted strike, then a drain flowing back from the target once the blade is there.
                r.Call(Op::SpawnEffect63, {r.P(), r.T(), r.D(r.value), r.F(5.0f), r.I(0), r.I(0)});
                return r.Call(Op::SpawnEffect82, {r.T(), r.P(), r.F(1.0f), r.D(r.value)});
            }));
    SetRows(table, {402},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CFlowerLight, {r.I(16), r.I(1), r.D(0), r.I(5), r.P(), r.S(), r.I(1)});
                },
                kRowReturns));
    SetRows(table, {404}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect404, {r.P(), r.F(0.6f), r.S(), r.S(), r.D(1.0), r.D(0)});
                return r.Call(Op::CUpper, {r.P(), r.C(0xC864FA14), r.S(0.8f), r.F(1.0f), r.I(0), r.I(5)});
            }));
    SetRows(table, {405}, Entry(Row405));
    // One pillar over one rock spike rooted below the position.
    SetRows(table, {409}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect409, {r.P(), r.I(1), r.S(0.4f), r.S(0.8f), r.I(0), r.F(0.3f), r.D(0)});
                const float k = 1.25f * r.s / 12;
                r.Call(Op::CCrush,
                       {r.Pt(r.q.position - D3DXVECTOR3(0, k, 0)), r.Pt(D3DXVECTOR3(2 * k, 4 * k, 2 * k))});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {410}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect410); }));
    // Blue diamond thunder fields of spacing 5.
    SetRows(table, {412}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect412, {r.P(), r.I(2), r.F(1.6f), r.I(1), r.I(1), r.F(0.5f),
                                                   r.F(5.0f), r.I(0), r.D(0)});
            }));
    SetRows(table, {413}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect412, {r.P(), r.I(4), r.F(1.6f), r.I(1), r.I(1), r.F(0.5f),
                                                   r.F(5.0f), r.I(0), r.D(0)});
            }));
    // A cluster of ice crystals at the position and eight smaller ones on a ring of radius 10.
    SetRows(
        table, {414}, Entry([](RowContext& r) {
            r.Call(Op::SpawnEffect48, {r.P(), r.F(0.6f), r.F(0.9f), r.F(0), r.F(1.0f), r.F(4.0f), r.D(0)});
            for (int k = 0; k < 8; ++k) {
                const float a = k * kEffectPi / 4;
                const D3DXVECTOR3 at = r.q.position + D3DXVECTOR3(10 * std::cos(a), 0, 10 * std::sin(a));
                r.Call(Op::SpawnEffect48,
                       {r.Pt(at), r.F(0.3f), r.F(0.9f), r.F(0), r.F(1.0f), r.F(4.0f), r.D(0)});
            }
            return (CEffect*)nullptr;
        }));
    SetRows(table, {422}, Entry(Row422));
    SetRows(table, {425}, Entry([](RowContext& r) { return PS(r, Op::CIceberg); }));
    SetRows(table, {426}, Entry([](RowContext& r) { return PS(r, Op::CCatastrophe); }));
    SetRows(table, {427}, Entry([](RowContext& r) { return PS(r, Op::CTempest); }));
    SetRows(table, {430}, Entry([](RowContext& r) {
                Repeat(r, Op::SpawnEffect430, 5);
                return PS(r, Op::SpawnEffect430b);
            }));
    SetRows(table, {435}, Entry([](RowContext& r) {
                Repeat(r, Op::SpawnSpreadBillboardSqrt, 10);
                Repeat(r, Op::SpawnEffect435, 2);
                return (CEffect*)nullptr;
            }));
    SetRows(table, {436}, Entry([](RowContext& r) { return r.Call(Op::CFireSpear, {r.P(), r.T(), r.S()}); }));
    SetRows(table, {437, 626, 655}, Entry([](RowContext& r) {
                PS(r, Op::SpawnHitStreaks);
                PS(r, Op::SpawnShineFlash);
                PS(r, Op::SpawnHitStreakFan);
                return PS(r, Op::SpawnHitBurst);
            }));
    SetRows(table, {441}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect441); }));
    SetRows(table, {442}, Entry([](RowContext& r) {
                for (int k = 0; k < 2; ++k)
                    r.Call(Op::SpawnSpreadBillboardSqrt,
                           {r.P(), r.C(0x50FF6446), r.S(3.8f), r.D(-0.08 * k), r.N("circle_04"), r.D(0.4)});
                r.Call(Op::CConcentrate,
                       {r.P(), r.S(9), r.C(0x78FFFFFF), r.I(5), r.D((double)0.15f), r.D(0.005), r.F(0.2f)});
                return r.Call(Op::SpawnEffect441, {r.P(), r.S(), r.C(0xC8C86432), r.I(5), r.F(3.2f)});
            }));
    SetRows(table, {443}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect443); }));
    SetRows(table, {445}, Entry([](RowContext& r) {
                for (int k = 0; k < 6; ++k)
                    r.Call(Op::CHakutoHold, {r.P(), r.T(), r.S(), r.I(k)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {447}, Entry([](RowContext& r) {
                for (int k = 0; k < 7; ++k)
                    r.Call(Op::CHakutoGourai, {r.P(), r.T(), r.S(), r.I(k)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {450}, Entry([](RowContext& r) {
                return r.Call(Op::CHakutoAttack, {r.P(), r.T(), r.S()});
            }));
    // The camera-plane slashes in the element colours.
    SetRows(table, {451}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect175,
                              {r.P(), r.S(), r.F(r.value), r.C(0x8C32C832), r.C(0xC832C832), r.C(0x8C64FA14),
                               r.C(0xF0145014), r.I(8), r.F(1.1f)});
            }));
    SetRows(table, {452}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect175,
                              {r.P(), r.S(), r.F(r.value), r.C(0x8C969632), r.C(0xC8969632), r.C(0x8CC86432),
                               r.C(0xF03C3C14), r.I(8), r.F(1.1f)});
            }));
    SetRows(table, {622}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect175,
                              {r.P(), r.S(), r.F(r.value), r.C(0x8C6464C8), r.C(0xC86464C8), r.C(0x8C87CDEB),
                               r.C(0xF03232C8), r.I(8), r.F(1.1f)});
            }));
    SetRows(table, {623}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect175, {r.P(), r.C(0xC8C86432), r.S(), r.F(r.value), r.C(0xC8C83232)});
                r.Call(Op::SpawnHitStreaksN, {r.P(), r.S(), r.I(8)});
                return r.Call(Op::SpawnHitStreaksDelayed, {r.P(), r.S(), r.D(0.1)});
            }));
    SetRows(table, {453}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect83, {r.P(), r.C(0xC8643296), r.S(), r.I(5)});
            }));
    SetRows(table, {454}, Entry([](RowContext& r) {
                PS(r, Op::SpawnImpactFlash);
                r.Call(Op::SpawnHitStreaksN, {r.P(), r.S(), r.I(8)});
                PS(r, Op::SpawnHitStreakFan);
                return PS(r, Op::SpawnHitBurst);
            }));
    SetRows(table, {455}, Entry(Row455));
    // A burst (456) or the concentrate rings (457) of size 7, a diamond of pillars and a late rotating hit.
    SetRows(table, {456}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect456b, {r.P(), r.I(0), r.F(7.0f), r.I(0)});
                r.Call(Op::SpawnEffect456, {r.P(), r.I(3), r.S(), r.D(0.2)});
                r.Call(Op::CRotateHit, {r.P(), r.C(0xC8C85032), r.D(0.3), r.S(1.2f), r.D(-0.2)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {457}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect387, {r.P(), r.F(7.0f), r.I(0)});
                r.Call(Op::SpawnEffect456, {r.P(), r.I(4), r.S(), r.D(0.2)});
                r.Call(Op::CRotateHit, {r.P(), r.C(0xC8C85032), r.D(0.3), r.S(1.2f), r.D(-0.2)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {458}, Entry([](RowContext& r) {
                r.Call(Op::CUpper, {r.P(), r.C(0xC8C83232), r.S(), r.F(1.0f), r.I(0), r.I(5)});
                r.Call(Op::CUpper, {r.P(), r.C(0xC8C85032), r.S(), r.F(1.0f), r.I(1), r.I(5)});
                for (int k = 0; k < 2; ++k)
                    r.Call(Op::SpawnEffect140,
                           {r.P(), r.C(0xA0F0F0F0), r.S(2), r.Pt(D3DXVECTOR3(0, 0, 0)), r.D(0.4)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {461}, Entry(Row461));
    // Seven blue pillars on a ring of 15 and one at the centre, all a second late.
    SetRows(table, {463}, Entry([](RowContext& r) {
                for (int i = 0; i < 8; ++i) {
                    const double theta = 6.283185307179586 * i / 7;
                    const D3DXVECTOR3 at = i < 7
                                               ? r.q.position + 15.0f * D3DXVECTOR3((float)std::cos(theta), 0,
                                                                                    (float)std::sin(theta))
                                               : r.q.position;
                    r.Call(Op::CYayoiSkill7, {r.Pt(at), r.I(1), r.D(1.0), r.S(), r.D(-1.0)});
                }
                return (CEffect*)nullptr;
            }));
    SetRows(
        table, {464}, Entry([](RowContext& r) {
            r.Call(Op::SpawnEffect83, {r.P(), r.C(0xC8643296), r.S(), r.I(5)});
            r.Call(Op::SpawnEffect83, {r.P(), r.C(0xC8000000), r.S(), r.I(2)});
            // Seven rounds 0.1 s apart, each of one duration and size: two violet and two dark swirls.
            for (int i = 0; i < 7; ++i) {
                const double d = 0.7 + 0.2 * EffectRandom();
                const float g = (0.8f + 0.4f * catalogkit::R()) * 1.6f * r.s;
                for (float from : {0.4f, 0.2f})
                    for (const auto& [colour, layer] : {std::pair{0x50643296u, 5}, std::pair{0x50000000u, 2}})
                        r.Call(Op::SpawnWindSwirl,
                               {r.P(), r.C(colour), r.D(d), r.F(from * g),
                                r.F((from == 0.4f ? 1.0f : 0.7f) * g), r.I(layer), r.D(-0.1 * i)});
            }
            return (CEffect*)nullptr;
        }));
    SetRows(table, {488}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect488); }));
    SetRows(table, {505}, Entry([](RowContext& r) { return PS(r, Op::SpawnSparkBurst); }));
    SetRows(table, {506, 507}, Entry([](RowContext& r) {
                PS(r, Op::SpawnSparkBurst);
                FanTrain(r, 3);
                return (CEffect*)nullptr;
            }));
    SetRows(table, {508}, Entry([](RowContext& r) {
                return r.Call(Op::CCriticalHit, {r.P(), r.S(), r.I(0)});
            }));
    SetRows(table, {509}, Entry([](RowContext& r) {
                return r.Call(Op::CCriticalHit, {r.P(), r.S(), r.I(1)});
            }));
    SetRows(table, {511}, Entry(Row511));
    SetRows(table, {512}, Entry([](RowContext& r) {
                const float size = std::max(3.0f, r.s);
                return r.Call(Op::CSkill, {r.P(), r.F(size), r.C(0x006464C8), r.D(1.0), r.F(4 * size)});
            }));
    SetRows(table, {513}, Entry([](RowContext& r) { return PS(r, Op::CMagicSquare); }));
    SetRows(table, {527}, Entry([](RowContext& r) {
                return r.Call(Op::CMoveFire, {r.P(), r.T(), r.S(), r.C(0xA0C85032), r.D(r.value)});
            }));
    SetRows(table, {528}, Entry([](RowContext& r) {
                return r.Call(Op::CMoveFire, {r.P(), r.T(), r.S(), r.C(0x786464C8), r.D(r.value)});
            }));
    SetRows(table, {532}, Entry([](RowContext& r) { return r.Call(Op::CMolotov, {r.P(), r.S(), r.I(0)}); }));
    SetRows(table, {533}, Entry([](RowContext& r) { return r.Call(Op::CMolotov, {r.P(), r.S(), r.I(1)}); }));
    SetRows(table, {534}, Entry([](RowContext& r) {
                for (double start : {-0.1, -0.18})
                    r.Call(Op::SpawnSpreadPlaneSqrt,
                           {r.P(), r.N("circle_11"), r.C(0x646464C8), r.F(16.8f), r.D(0.4), r.D(start)});
                r.Call(Op::SpawnSpreadPlaneSqrt,
                       {r.P(), r.N("circle_04"), r.C(0x64FFFFFF), r.F(24), r.D(0.4), r.D(-0.1)});
                return r.Call(Op::CMolotov, {r.P(), r.S(), r.I(2)});
            }));
    for (int id = 538; id <= 540; ++id)
        SetRows(table, {id},
                Entry(
                    [](RowContext& r) {
                        return r.Call(Op::CThunder, {r.P(), r.S(), r.I(r.row.aux)});
                    },
                    0, id - 537));
    SetRows(table, {546, 550}, Entry([](RowContext& r) {
                const uint32_t colour = r.q.id == 546 ? 0xC86464C8 : 0xC8C83232;
                return r.Call(Op::CRotateHit, {r.P(), r.C(colour), r.D(0.3), r.F(15.0f)});
            }));
    SetRows(table, {548}, Entry([](RowContext& r) {
                FootRings(r, 18, 0x646464C8);
                return r.Call(Op::CHoumeizan, {r.P(), r.F(6.0f)});
            }));
    SetRows(table, {551}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect551,
                       {r.P(), r.Pt(D3DXVECTOR3(std::sin(r.angle), 0, std::cos(r.angle))), r.D(0.05)});
                return r.Call(Op::SpawnEffect549, {r.P()});
            }));
    SetRows(table, {552}, Entry(Row552));
    SetRows(table, {553}, Entry([](RowContext& r) {
                return r.Call(Op::CDirImpact, {r.P(), r.S(), r.F(r.angle)});
            }));
    SetRows(table, {565}, Entry([](RowContext& r) {
                return r.Call(Op::CGlaciation, {r.P(), r.D(0.6), r.D(0), r.F(0.5f)});
            }));
    SetRows(table, {568}, Entry([](RowContext& r) {
                PS(r, Op::SpawnEffect430b);
                return r.Call(Op::SpawnEffect205, {r.P(), r.S(0.5f)});
            }));
    SetRows(table, {569}, Entry([](RowContext& r) {
                return r.Call(Op::CFireStorm, {r.P(), r.I(0), r.F(r.s / 7)});
            }));
    SetRows(table, {571}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnSparkleRing, {r.P(), r.S(), r.F(r.value)});
            }));
    SetRows(table, {574}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect574, {r.P(), r.I(r.Value2Trunc()), r.S(), r.F(r.value)});
            }));
    SetRows(table, {575, 576}, Entry([](RowContext& r) {
                D3DXVECTOR3 along(std::sin(r.angle), 0, std::cos(r.angle));
                D3DXVec3Normalize(&along, &along);
                return r.Call(Op::CHitThrust2, {r.P(), r.Pt(along), r.I(0), r.S()});
            }));
    SetRows(table, {577}, Entry([](RowContext& r) {
                return r.Call(Op::CGodPower, {r.P(), r.S(), r.F(r.angle)});
            }));
    SetRows(table, {578, 579}, Entry([](RowContext& r) {
                const D3DXVECTOR3 axis(std::sin(r.angle), 0, std::cos(r.angle));
                return r.Call(Op::CBubblePoison,
                              {r.P(), r.Pt(axis), r.C(r.q.id == 578 ? 0xC832C832 : 0xC8C86432), r.S()});
            }));
    SetRows(table, {580}, Entry([](RowContext& r) {
                r.Call(Op::SpawnCylinderWave, {r.P(), r.S(), r.C(0x5AC86432), r.D(0.4)});
                return PS(r, Op::SpawnEffect580);
            }));
    // Pillars going twice round the square of half-width 10, then the rotating burst ring.
    SetRows(table, {582}, Entry([](RowContext& r) {
                static constexpr float ring[16][2] = {
                    {10, 0},  {10, -5}, {10, -10}, {5, -10}, {0, -10}, {-5, -10}, {-10, -10}, {-10, -5},
                    {-10, 0}, {-10, 5}, {-10, 10}, {-5, 10}, {0, 10},  {5, 10},   {10, 10},   {10, 5}};
                for (int i = 0; i < 32; ++i) {
                    const D3DXVECTOR3 at = r.q.position + D3DXVECTOR3(ring[i % 16][0], 0, ring[i % 16][1]);
                    r.Call(Op::SpawnEffect409,
                           {r.Pt(at), r.I(0), r.F(3), r.F(6), r.I(0), r.F(0.3f), r.D(-0.04 - 0.016 * i)});
                }
                return r.Call(Op::SpawnEffect544, {r.P(), r.I(0)});
            }));
    SetRows(table, {583}, Entry([](RowContext& r) {
                r.Call(Op::CBatPoison,
                       {r.F(r.s / 3), r.F(0.6f), r.P(), r.C(0xA0000000), r.C(0x78000000), r.I(2)});
                return r.Call(Op::CBatPoison,
                              {r.F(r.s / 3), r.F(0.6f), r.P(), r.C(0xA0643296), r.C(0x78643296), r.I(5)});
            }));
    // Two marks, as the magic square's row makes its three glows: a black one on layer 2, then a purple one
    // on layer 5.
    SetRows(table, {584}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect493,
                       {r.P(), r.C(0x78000000), r.F(r.s / 3), r.S(), r.C(0x5A000000), r.I(2)});
                return r.Call(Op::SpawnEffect493,
                              {r.P(), r.C(0x78643296), r.F(r.s / 3), r.S(), r.C(0x5A643296), r.I(5)});
            }));
    SetRows(table, {585}, Entry(Row585));
    SetRows(table, {586}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect586); }));
    SetRows(table, {587}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect63, {r.P(), r.T(), r.D(r.value), r.F(5.0f), r.I(0), r.I(0)});
                return r.Call(Op::SpawnEffect587, {r.P(), r.T(), r.S(), r.D(r.value)});
            }));
    SetRows(table, {592}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect592); }));
    SetRows(table, {593}, Entry([](RowContext& r) {
                // The middle hit with falling leaves at the target.
                return r.Call(Op::CArrow, {r.P(), r.T(), r.D(r.value), r.F(r.value2), r.S(), r.S(0.3f),
                                           r.F(0), r.I(2), r.I(0), r.I(1)});
            }));
    SetRows(table, {594}, Entry([](RowContext& r) {
                Repeat(r, Op::SpawnEffect594, 4);
                return r.Call(Op::CSmokeBall, {r.P(), r.D(1.5)});
            }));
    SetRows(table, {597}, Entry([](RowContext& r) {
                Repeat(r, Op::SpawnEffect597, 9);
                return (CEffect*)nullptr;
            }));
    // The fire tornado opening with rings and a skill burst.
    SetRows(table, {601}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect601, {r.P(), r.S(), r.I(1)});
            }));
    // The heavy concentrate burst.
    SetRows(table, {602}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect387, {r.P(), r.S(), r.I(2)});
            }));
    SetRows(table, {603}, Entry([](RowContext& r) {
                PS(r, Op::SpawnEffect523);
                r.Call(Op::CUpper, {r.P(), r.C(0x64643296), r.S(), r.F(1.0f), r.I(0), r.I(5)});
                return r.Call(Op::CUpper, {r.P(), r.C(0x64969632), r.S(), r.F(1.0f), r.I(1), r.I(5)});
            }));
    SetRows(table, {606}, Entry(Row606));
    SetRows(table, {607}, Entry([](RowContext& r) {
                Repeat(r, Op::SpawnSpreadBillboardSqrt, 3);
                r.Call(Op::SpawnEffect167, {r.P(), r.S(), r.F(r.value), r.D(0)});
                PS(r, Op::SpawnHitBurst);
                return r.Call(Op::CUpperHitEx2, {r.P(), r.S(), r.I(0)});
            }));
    SetRows(table, {608}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect15, {r.P(), r.S(), r.F(0)});
                return r.Call(Op::CDownHitEx, {r.P(), r.S(0.5f)});
            }));
    SetRows(table, {609}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect16, {r.P(), r.S(), r.F(0)});
                return r.Call(Op::CDownHitEx, {r.P(), r.S(0.5f)});
            }));
    SetRows(table, {616}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect615, {r.P(), r.S(), r.F(r.value)});
                return r.Call(Op::SpawnHitStreakFan,
                              {r.P(), r.C(0xF0C85032), r.S(1.2f), r.I(12), r.F(0.5f), r.D(0.2), r.D(0.8)});
            }));
    SetRows(table, {618}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect618); }));
    SetRows(table, {625, 654}, Entry([](RowContext& r) {
                PS(r, Op::SpawnHitStreaks);
                PS(r, Op::SpawnShineFlash);
                return PS(r, Op::SpawnHitBurst);
            }));
    SetRows(table, {631}, Entry([](RowContext& r) {
                return r.Call(Op::CHoumeizan, {r.P(), r.F(r.s == 0 ? 6.0f : r.s)});
            }));
    SetRows(table, {632}, Entry([](RowContext& r) {
                // Five orange pillars round a larger one, the five 0.2 s late.
                const float s = r.s == 0 ? 6.0f : r.s;
                FootRings(r, 3 * s, 0x64C86432);
                for (int i = 0; i < 5; ++i) {
                    const double theta = 6.283185307179586 * i / 5;
                    const D3DXVECTOR3 at =
                        r.q.position + s * D3DXVECTOR3((float)std::cos(theta), 0, (float)std::sin(theta));
                    r.Call(Op::CYayoiSkill7, {r.Pt(at), r.I(0), r.D(0.2), r.F(s)});
                }
                r.Call(Op::CYayoiSkill7, {r.P(), r.I(0), r.D(0), r.F(1.5f * s)});
                return (CEffect*)nullptr;
            }));
    // The concentrate rings ending in an upright burst.
    SetRows(table, {634}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect387, {r.P(), r.S(), r.I(1)});
            }));
    SetRows(table, {635}, Entry([](RowContext& r) {
                return r.Call(Op::CReppa, {r.P(), r.F(r.s == 0 ? 5.0f : r.s), r.D(0)});
            }));
    SetRows(table, {656}, Entry([](RowContext& r) {
                Repeat(r, Op::SpawnSpreadBillboardSqrt, 15);
                for (int k = 0; k < 3; ++k)
                    r.Call(Op::SpawnEffect656, {r.P(), r.S(), r.D(-0.15 * k)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {657}, Entry([](RowContext& r) {
                Repeat(r, Op::SpawnSpreadBillboardSqrt, 3);
                r.Call(Op::SpawnStandardHit, {r.P(), r.S(), r.F(r.value)});
                PS(r, Op::SpawnHitBurst);
                return r.Call(Op::CUpperHitEx2, {r.P(), r.S(), r.I(1)});
            }));
    SetRows(table, {660}, Entry(Row660, 0, 1));
    SetRows(table, {661}, Entry(Row660, 0, 2));
    SetRows(table, {662}, Entry(Row660, 0, 3));
    SetRows(table, {664},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::SpawnEffect664, {r.P(), r.I(r.q.variant), r.S(), r.D(r.value)});
                },
                kRowReturns));
    SetRows(table, {665}, Entry([](RowContext& r) {
                return r.Call(Op::CHitThrust3, {r.P(), r.S(), r.Pt(r.q.direction)});
            }));
    SetRows(table, {666}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect666, {r.P(), r.S(), r.Pt(r.q.direction)});
            }));
    SetRows(table, {668}, Entry([](RowContext& r) { return PS(r, Op::CSpecialFire); }));
    SetRows(
        table, {671}, Entry([](RowContext& r) {
            // Crystals falling all over a disc of 18 sizes, then the glaciation a second later.
            for (int k = 0; k < 24; ++k) {
                D3DXVECTOR3 direction;
                EffectRandomFlatDirection(&direction);
                const float reach = std::sqrt(catalogkit::R()) * 18 * r.s;
                r.Call(Op::SpawnEffect669, {r.Pt(r.q.position + direction * reach), r.I(5), r.S(2), r.I(0)});
            }
            return r.Call(Op::CGlaciation, {r.P(), r.D(1.3), r.D(1.0), r.S(1.3f)});
        }));
    SetRows(table, {672}, Entry(Row672, kRowInterface));
    SetRows(table, {673}, Entry(Row673, kRowInterface | kRowReturns));
    SetRows(table, {675}, Entry([](RowContext& r) {
                PS(r, Op::SpawnHitStreaks);
                return PS(r, Op::SpawnEffect675);
            }));
    SetRows(table, {676}, Entry([](RowContext& r) {
                PS(r, Op::SpawnHitStreaks);
                Repeat(r, Op::SpawnEffect676, 2);
                return (CEffect*)nullptr;
            }));
    SetRows(table, {677}, Entry([](RowContext& r) {
                PS(r, Op::SpawnHitStreaks);
                return PS(r, Op::SpawnEffect677);
            }));
    SetRows(table, {679}, Entry(Row679));
    SetRows(table, {685},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CEnergyBall,
                                  {r.I(5), r.I(1), r.D(0), r.I(0), r.P(), r.S(), r.I(r.q.variant)});
                },
                kRowReturns));
    SetRows(table, {686}, Entry(Row686));
    SetRows(table, {687},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CMagma, {r.I(5), r.I(1), r.D(0), r.I(0), r.P(), r.S()});
                },
                kRowReturns));
    SetRows(
        table, {689}, Entry([](RowContext& r) {
            for (int k = 0; k < 2; ++k)
                r.Call(Op::SpawnEffect689b, {r.P(), r.C(k ? 0x64969632 : 0x64C86432), r.S(), r.F(r.value)});
            Repeat(r, Op::SpawnEffect689, 6);
            return (CEffect*)nullptr;
        }));
    SetRows(table, {699}, Entry([](RowContext& r) {
                for (int k = 0; k < 2; ++k)
                    r.Call(Op::CBlizzard, {r.P(), r.S(8), r.F((1 + 0.3f * k) * r.s * 12), r.I(1), r.I(1),
                                           r.D(3.0), r.D(0.0)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {712}, Entry([](RowContext& r) { return PS(r, Op::CCircleTrap); }, kRowReturns));
    SetRows(table, {713}, Entry(Row713, kRowReturns));
    SetRows(table, {714},
            Entry(
                [](RowContext& r) {
                    return r.Call(Op::CEncount, {r.I(16), r.I(1), r.D(0), r.I(0), r.P(), r.S(), r.I(255)});
                },
                kRowReturns));
    SetRows(table, {715}, Entry([](RowContext& r) { return PS(r, Op::SpawnEffect715); }));
    SetRows(
        table, {721},
        Entry(
            [](RowContext& r) {
                return r.Call(Op::CYinyang, {r.I(16), r.I(1), r.D(0), r.I(5), r.P(), r.S(), r.I(0), r.I(0)});
            },
            kRowReturns));
    // The cast burst, a square of pillars and a late rotating hit.
    SetRows(table, {723}, Entry([](RowContext& r) {
                r.Call(Op::SpawnEffect65, {r.P(), r.C(0xDCC85032), r.S(0.6f), r.F(kEffectPi / 2)});
                r.Call(Op::SpawnEffect723, {r.P(), r.S(), r.D(0.2)});
                r.Call(Op::CRotateHit, {r.P(), r.C(0xF0C83232), r.D(0.3), r.S(1.2f), r.D(-0.2)});
                return (CEffect*)nullptr;
            }));
}

} // namespace effectfactory
