// Rows that differ only in constants: projectiles and beams, element and level, explosions, status smokes
// and the constructor families (healing, raising and lowering marks, traps, cures, pop-ups, cut-ins,
// falling leaves).
#include "effects/EffectFactoryRows.h"

#include <cmath>

namespace effectfactory {
namespace {

RowEntry FamilyRow(RowBody body, CatalogOp op = CatalogOp::Count, int32_t aux = 0, uint8_t flags = 0) {
    RowEntry e;
    e.body = body;
    e.op = op;
    e.aux = aux;
    e.flags = flags;
    return e;
}

// ---- projectiles and beams: the position and the target, `value` as the flight time ----

CEffect* FlightKindFromValue2(RowContext& r) { // 69, 70, 71
    return r.Call(r.row.op, {r.P(), r.T(), r.D(r.value), r.S(), r.I(r.Value2On())});
}
CEffect* FlightKind(RowContext& r) { // 237-239, 274-276, 327-329, 627
    return r.Call(r.row.op, {r.P(), r.T(), r.D(r.value), r.S(), r.I(r.row.aux)});
}
CEffect* FlightArc(RowContext& r) { // 74, 75 and their shares
    return r.Call(r.row.op, {r.P(), r.T(), r.D(r.value), r.F(r.value2), r.S()});
}
CEffect* FlightArcKind(RowContext& r) { // 76 and its shares, 617
    return r.Call(Op::SpawnEffect76, {r.P(), r.T(), r.D(r.value), r.F(r.value2), r.S(), r.I(r.row.aux)});
}
CEffect* FlightVariant(RowContext& r) { // 400, 462
    return r.Call(r.row.op, {r.P(), r.T(), r.D(r.value), r.S(), r.I(r.q.variant)});
}
CEffect* DrainSize(RowContext& r) { // 72, 315, 316, 439, 440: aux 3 divides s by 3
    return r.Call(r.row.op, {r.P(), r.T(), r.F(r.row.aux ? r.s / r.row.aux : r.s)});
}
CEffect* DrainSizeZero(RowContext& r) { // 81, 82, 311, 313, 567
    return r.Call(r.row.op, {r.P(), r.T(), r.F(r.row.aux ? r.s / r.row.aux : r.s), r.I(0)});
}
CEffect* CountedAt(RowContext& r) { // 228-230, 246, 378: the position only
    return r.Call(r.row.op, {r.P(), r.I(r.ValueTrunc()), r.S(), r.D(r.value2)});
}

// ---- element and level ----

CEffect* ElementLevel(RowContext& r) {
    return r.Call(Op::SpawnEffect612, {r.P(), r.S(), r.I(r.row.aux / 10), r.I(r.row.aux % 10)});
}

// ---- explosions: colour and size, no s ----

struct Explosion {
    int id;
    uint32_t colour;
    float size;
};
constexpr Explosion kExplosions[] = {{481, 0xC8C85032, 4},  {487, 0xC8C85032, 4},    {482, 0xC8C85032, 8},
                                     {483, 0xC8C85032, 13}, {484, 0xC8643296, 4},    {485, 0xC8643296, 8},
                                     {486, 0xC8643296, 13}, {490, 0xC8969632, 3.5f}, {491, 0xC8969632, 6}};

CEffect* ExplosionRow(RowContext& r) {
    const Explosion& x = kExplosions[r.row.aux];
    return r.Call(Op::SpawnEffect481, {r.P(), r.C(x.colour), r.F(x.size)});
}

// ---- status smokes ----

struct EffectFactoryFamilyRowsSmoke {
    int id;
    uint32_t smoke, glow;
};
constexpr EffectFactoryFamilyRowsSmoke kSmokes[] = {
    {493, 0xA032C832, 0x7832C832}, {494, 0xA0C86496, 0x78C86496}, {495, 0xA0C86432, 0x78C86432},
    {496, 0x78FFFFFF, 0x5AFFFFFF}, {497, 0xA0643296, 0x78643296}, {498, 0xA0505050, 0x78505050},
    {499, 0xA0C83232, 0x78C83232}, {502, 0xA0C85032, 0x78C85032}, {503, 0xA03232C8, 0x783232C8}};

CEffect* SmokeRow(RowContext& r) {
    const EffectFactoryFamilyRowsSmoke& x = kSmokes[r.row.aux];
    return r.Call(Op::SpawnEffect493, {r.P(), r.C(x.smoke), r.F(r.s / 3), r.S(), r.C(x.glow), r.I(5)});
}

// ---- healing: s, a second size, a factor, the colour, a kind (and s x 3.6 for kind 6) ----

struct EffectFactoryFamilyRowsHealing {
    int id;
    uint32_t colour;
    int32_t kind;
    bool secondIsValue; // else s x 2
};
constexpr EffectFactoryFamilyRowsHealing kHealings[] = {
    {89, 0xC86464C8, 0, true},   {21, 0xC86464C8, 4, true},   {22, 0xC86464C8, 6, true},
    {91, 0xC8C86496, 0, true},   {515, 0xC8969632, 0, false}, {516, 0xC8969632, 4, false},
    {517, 0xC8969632, 6, false}, {518, 0xC86464C8, 0, false}, {519, 0xC86464C8, 4, false},
    {520, 0xC86464C8, 6, false}, {521, 0xC8643296, 0, false}, {522, 0xC8643296, 4, false},
    {524, 0xC8C83296, 0, false}, {525, 0xC8C83296, 4, false}, {526, 0xC8C83296, 6, false},
    {620, 0xC8A050F0, 4, true},  {621, 0xC8A050F0, 6, true},  {696, 0xC850C810, 0, true},
    {697, 0xC850C810, 4, true},  {698, 0xC850C810, 6, true},
};

CEffect* HealingRow(RowContext& r) {
    const EffectFactoryFamilyRowsHealing& h = kHealings[r.row.aux];
    const float second = h.secondIsValue ? r.value : r.s * 2;
    const float factor = h.kind == 0 ? 0.9f : 1.0f;
    if (h.kind == 6)
        r.Call(Op::CHealing, {r.P(), r.S(), r.F(second), r.F(factor), r.C(h.colour), r.I(h.kind), r.S(3.6f)});
    else
        r.Call(Op::CHealing, {r.P(), r.S(), r.F(second), r.F(factor), r.C(h.colour), r.I(h.kind)});
    if (h.id == 89)
        r.Call(Op::CCureBadStatus, {r.P(), r.S(), r.C(0x78FFFFFF), r.F(1.0f)});
    return nullptr;
}

// ---- raising marks: the colour, a factor, a flag, a last number ----

struct Upper {
    int id;
    uint32_t colour;
    int32_t last;
};
constexpr Upper kUppers[] = {{43, 0xC8643296, 5},  {44, 0xC83232C8, 5},  {354, 0xC83232C8, 5},
                             {85, 0xC8000000, 5},  {86, 0xC8000000, 2},  {350, 0xC8C83232, 5},
                             {351, 0xC8C86432, 5}, {352, 0xC8643296, 5}, {353, 0xC864F064, 5},
                             {658, 0xC832C832, 5}, {659, 0xC8C83232, 2}};

CEffect* UpperRow(RowContext& r) {
    const Upper& u = kUppers[r.row.aux];
    // 350 to 354 show their mark only for a request without a value.
    if (u.id >= 350 && u.id <= 354 && r.value != 0)
        return nullptr;
    return r.Call(Op::CUpper, {r.P(), r.C(u.colour), r.S(), r.F(1.0f), r.I(1), r.I(u.last)});
}

// ---- cures, lowering marks, traps ----

CEffect* CureRow(RowContext& r) {
    return r.Call(Op::CCureBadStatus, {r.P(), r.S(), r.C((uint32_t)r.row.aux), r.F(1.0f)});
}
CEffect* DownerRow(RowContext& r) {
    return r.Call(Op::CDowner, {r.P(), r.F(3), r.F(r.s + 1), r.C((uint32_t)r.row.aux)});
}

struct Trap {
    int id;
    uint32_t colour;
    int32_t a, b;
};
constexpr Trap kTraps[] = {{469, 0xB4F01414, 0, 0}, {470, 0x6400FF00, 0, 0}, {471, 0x64FFFF00, 0, 0},
                           {472, 0x78000000, 0, 0}, {473, 0xF02828FF, 1, 0}, {474, 0xF01E30FF, 1, 0},
                           {475, 0xF02A1EFF, 1, 0}, {476, 0xF03C14F0, 1, 0}, {477, 0xF01450F0, 1, 0},
                           {478, 0x64FFFFFF, 0, 0}, {479, 0x64FFFFFF, 0, 1}, {480, 0xAA3CC8F0, 1, 0}};

CEffect* TrapRow(RowContext& r) {
    const Trap& t = kTraps[r.row.aux];
    const bool tallMotes = t.id == 480;
    return r.Call(Op::CTrap, {r.P(), r.S(), r.C(t.colour), r.I(t.a), r.I(t.b), r.I(tallMotes)});
}
CEffect* SquareTrapRow(RowContext& r) {
    return r.Call(Op::CSquareTrap, {r.P(), r.S(), r.C((uint32_t)r.row.aux)});
}

struct PointCure {
    int id;
    uint32_t colour;
    int32_t flag;
    float factor;
};
constexpr PointCure kPointCures[] = {{213, 0xC8C86496, 0, 1.0f}, {214, 0xC8C85032, 1, 1.0f},
                                     {691, 0xC864FA14, 0, 1.0f}, {692, 0xC864FA14, 1, 1.2f},
                                     {693, 0xC8FFD700, 0, 1.0f}, {694, 0xFFFF6446, 0, 1.0f},
                                     {695, 0xFFFF6446, 1, 1.2f}};

CEffect* PointCureRow(RowContext& r) {
    const PointCure& c = kPointCures[r.row.aux];
    // 213 and 214 stand one size above the position.
    const CatalogArg at = c.id <= 214 ? r.Pt(r.q.position + D3DXVECTOR3(0, r.s, 0)) : r.P();
    return r.Call(Op::CPointCure, {at, r.S(), r.C(c.colour), r.I(c.flag), r.F(c.factor)});
}

struct Heal {
    int id;
    uint32_t colour;
    bool counted; // count = `value` truncated and flag 1, else 0 and 0
};
constexpr Heal kHeals[] = {
    {318, 0xC828C828, false}, {319, 0xC85014F0, false}, {348, 0xC85050F0, true}, {349, 0xC89664F0, true}};

CEffect* HealRow(RowContext& r) {
    const Heal& h = kHeals[r.row.aux];
    const float factor = r.value2 != 0 ? r.value2 : 1.0f;
    return r.Call(Op::CHeal, {r.P(), r.F(factor), r.S(), r.C(h.colour), r.I(h.counted ? r.ValueTrunc() : 0),
                              r.I(h.counted ? 1 : 0)});
}

struct Revival {
    int id;
    int32_t count; // -1: `value` truncated
    float factor;  // -1: s
    int32_t flag;
};
constexpr Revival kRevivals[] = {
    {25, -1, -1, 1}, {317, -1, 0, 0}, {416, 3, 0, 1}, {417, 4, 2.0f, 1}, {418, 8, 3.0f, 1}};

CEffect* RevivalRow(RowContext& r) {
    const Revival& v = kRevivals[r.row.aux];
    return r.Call(Op::CRevival, {r.P(), r.S(), r.I(v.count < 0 ? r.ValueTrunc() : v.count),
                                 r.F(v.factor < 0 ? r.s : v.factor), r.I(v.flag)});
}

struct DarkMagic {
    int id;
    int32_t a, b, c;
};
constexpr DarkMagic kDarkMagics[] = {{345, 0, 0, 0}, {346, 1, 16, 0}, {459, 1, 16, 0}, {347, 1, 20, 1}};

CEffect* DarkMagicRow(RowContext& r) {
    const DarkMagic& m = kDarkMagics[r.row.aux];
    return r.Call(Op::CDarkMagic, {r.P(), r.S(2.5f), r.I(m.a), r.I(m.b), r.I(m.c), r.D(1.0)});
}

CEffect* WorldEndRow(RowContext& r) {
    const bool light = r.q.id == 419;
    return r.Call(Op::CWorldEnd,
                  {r.P(), r.F(1.5f), r.C(light ? 0x00A0D2F0 : 0x00141450), r.C(light ? 0x00FFFFFF : 0)});
}

// ---- pop-ups and cut-ins ----

CEffect* MarkRow(RowContext& r) { // 702 miss, 703 level up
    return r.Call(Op::CPopup, {r.P(), r.I(r.row.aux)});
}
CEffect* NumberRow(RowContext& r) { // 704-710: the number shown, a style, the flag
    return r.Call(Op::CPopup, {r.P(), r.I(r.q.ValueInt()), r.I(r.row.aux), r.I(r.Value2On())});
}
CEffect* CutInRow(RowContext& r) { // 557-559: no position; the pair (1.0, 1.0) travels as a point's x and y
    const int32_t picture = r.row.aux >= 0 ? r.row.aux : r.q.ValueInt();
    return r.Call(Op::CCutIn, {r.I(picture), r.I(-1), r.I(0), r.F(1.0f), r.Pt(D3DXVECTOR3(0, 0, 0)),
                               r.Pt(D3DXVECTOR3(1.0f, 1.0f, 0)), r.I(0), r.I(0)});
}

// ---- falling leaves ----

struct Leaves {
    int id;
    const char* texture;
    uint32_t colour;
    float size;
};
constexpr Leaves kLeaves[] = {{716, "sakura", 0xD2FFFFFF, 0.5f},
                              {717, "maple", 0xE1FFFFFF, 0.8f},
                              {718, "ginkgo", 0xE1FFFFFF, 0.7f},
                              {719, "plume", 0xD2FFFFFF, 0.8f}};

// A burst of 120 leaves from two sizes above the position down to its height; `value` is a leaf's life (2 s
// when 0 or not finite), `value2` the delay (0 when not finite).
CEffect* LeavesRow(RowContext& r) {
    const Leaves& l = kLeaves[r.row.aux];
    const double duration = std::isfinite(r.value) && r.value != 0 ? (double)r.value : 2.0;
    const double delay = std::isfinite(r.value2) ? (double)r.value2 : 0.0;
    return r.Call(Op::CSakura,
                  {r.N(l.texture), r.Pt(r.q.position + D3DXVECTOR3(0, r.s * 2, 0)), r.C(l.colour), r.S(10),
                   r.I(120), r.F(r.q.position.y), r.I(2), r.I(1), r.D(duration), r.D(delay), r.S(l.size)});
}

template <class T, size_t N>
void SetTable(RowTable& table, const T (&rows)[N], RowBody body, uint8_t flags = 0) {
    for (size_t i = 0; i < N; ++i)
        SetRows(table, {rows[i].id}, FamilyRow(body, CatalogOp::Count, (int32_t)i, flags));
}

} // namespace

void AddFamilyRows(RowTable& table) {
    // Projectiles and beams.
    SetRows(table, {69}, FamilyRow(FlightKindFromValue2, Op::SpawnEffect69));
    SetRows(table, {70}, FamilyRow(FlightKindFromValue2, Op::SpawnEffect70));
    SetRows(table, {71}, FamilyRow(FlightKindFromValue2, Op::SpawnEffect71));
    SetRows(table, {237, 327}, FamilyRow(FlightKind, Op::SpawnEffect69, 0));
    SetRows(table, {238, 328}, FamilyRow(FlightKind, Op::SpawnEffect70, 0));
    SetRows(table, {239, 329}, FamilyRow(FlightKind, Op::SpawnEffect71, 0));
    SetRows(table, {274}, FamilyRow(FlightKind, Op::SpawnEffect69, 1));
    SetRows(table, {275}, FamilyRow(FlightKind, Op::SpawnEffect70, 1));
    SetRows(table, {276}, FamilyRow(FlightKind, Op::SpawnEffect71, 1));
    SetRows(table, {74, 225, 265, 324}, FamilyRow(FlightArc, Op::SpawnEffect74));
    SetRows(table, {75, 226, 245, 266, 325}, FamilyRow(FlightArc, Op::SpawnEffect75));
    SetRows(table, {76, 227, 267, 326, 379}, FamilyRow(FlightArcKind, Op::SpawnEffect76, 0));
    SetRows(table, {617}, FamilyRow(FlightArcKind, Op::SpawnEffect76, 1));
    SetRows(table, {627}, FamilyRow(FlightKind, Op::SpawnEffect627, 1));
    SetRows(table, {63}, FamilyRow([](RowContext& r) {
                return r.Call(Op::SpawnEffect63,
                              {r.P(), r.T(), r.D(r.value), r.F(r.s == 0 ? 5.0f : r.s), r.I(1), r.I(0)});
            }));
    SetRows(table, {68}, FamilyRow([](RowContext& r) {
                return r.Call(Op::SpawnEffect68, {r.P(), r.T(), r.S(), r.D(r.value)});
            }));
    SetRows(table, {78}, FamilyRow([](RowContext& r) {
                return r.Call(Op::SpawnEffect78, {r.P(), r.T(), r.D(r.value)});
            }));
    SetRows(table, {79}, FamilyRow([](RowContext& r) {
                return r.Call(Op::SpawnEffect79, {r.P(), r.T(), r.D(r.value)});
            }));
    SetRows(table, {400}, FamilyRow(FlightVariant, Op::SpawnEffect400));
    SetRows(table, {462}, FamilyRow(FlightVariant, Op::SpawnEffect462));
    SetRows(table, {674}, FamilyRow([](RowContext& r) {
                return r.Call(Op::SpawnEffect674,
                              {r.P(), r.T(), r.D(r.value), r.F(r.s == 0 ? 3.0f : r.s), r.I(r.q.variant)});
            }));
    SetRows(table, {72}, FamilyRow(DrainSize, Op::SpawnEffect72, 0));
    SetRows(table, {316}, FamilyRow(DrainSize, Op::SpawnEffect72, 3));
    SetRows(table, {315}, FamilyRow(DrainSize, Op::SpawnEffect315, 3));
    SetRows(table, {439}, FamilyRow(DrainSize, Op::SpawnEffect439, 0));
    SetRows(table, {440}, FamilyRow(DrainSize, Op::SpawnEffect440, 0));
    SetRows(table, {81}, FamilyRow(DrainSizeZero, Op::SpawnEffect81, 0));
    SetRows(table, {311}, FamilyRow(DrainSizeZero, Op::SpawnEffect81, 3));
    SetRows(table, {82}, FamilyRow(DrainSizeZero, Op::SpawnEffect82, 0));
    SetRows(table, {313}, FamilyRow(DrainSizeZero, Op::SpawnEffect82, 3));
    SetRows(table, {567}, FamilyRow(DrainSizeZero, Op::SpawnEffect567, 0));
    SetRows(table, {228}, FamilyRow(CountedAt, Op::SpawnEffect228));
    SetRows(table, {229, 246}, FamilyRow(CountedAt, Op::SpawnEffect229));
    SetRows(table, {230, 378}, FamilyRow(CountedAt, Op::SpawnEffect230));

    // Element and level: aux = element x 10 + level.
    const struct {
        int element, ids[3];
    } elements[] = {{1, {638, 639, 640}}, {2, {612, 613, 614}}, {3, {650, 651, 652}},
                    {4, {644, 645, 646}}, {6, {647, 648, 649}}, {7, {641, 642, 643}}};
    for (const auto& e : elements)
        for (int level = 1; level <= 3; ++level)
            SetRows(table, {e.ids[level - 1]},
                    FamilyRow(ElementLevel, CatalogOp::Count, e.element * 10 + level));

    SetTable(table, kExplosions, ExplosionRow);
    SetTable(table, kSmokes, SmokeRow);
    SetTable(table, kHealings, HealingRow);
    SetTable(table, kUppers, UpperRow);
    const struct {
        int id;
        uint32_t colour;
    } cures[] = {{366, 0xA032C832}, {367, 0xA0C86496}, {368, 0xA0C86432}, {369, 0xA0969632},
                 {370, 0xA064FA14}, {371, 0x78FFFFFF}, {636, 0xA05050FF}, {637, 0xA0C83232}},
      downers[] = {{38, 0xC8969632}, {357, 0xC8643296}, {358, 0xC832C832}, {359, 0xC83232C8}},
      squareTraps[] = {{598, 0xC832C832}, {599, 0xC83232C8}};
    for (const auto& c : cures)
        SetRows(table, {c.id}, FamilyRow(CureRow, CatalogOp::Count, (int32_t)c.colour));
    for (const auto& c : downers)
        SetRows(table, {c.id}, FamilyRow(DownerRow, CatalogOp::Count, (int32_t)c.colour));
    for (const auto& c : squareTraps)
        SetRows(table, {c.id}, FamilyRow(SquareTrapRow, CatalogOp::Count, (int32_t)c.colour, kRowReturns));
    SetTable(table, kTraps, TrapRow, kRowReturns);
    SetTable(table, kPointCures, PointCureRow);
    table[213 - 1].flags |= kRowReturns;
    table[214 - 1].flags |= kRowReturns;
    SetTable(table, kHeals, HealRow);
    table[348 - 1].flags |= kRowReturns;
    table[349 - 1].flags |= kRowReturns;
    SetTable(table, kRevivals, RevivalRow);
    SetTable(table, kDarkMagics, DarkMagicRow);
    SetRows(table, {419, 420}, FamilyRow(WorldEndRow));
    SetRows(table, {702}, FamilyRow(MarkRow, CatalogOp::Count, 10));
    SetRows(table, {703}, FamilyRow(MarkRow, CatalogOp::Count, 11));
    const int32_t styles[] = {0, 3, 0, 1, 2, 3, 4}; // 704 to 710
    for (int id = 704; id <= 710; ++id)
        SetRows(table, {id}, FamilyRow(NumberRow, CatalogOp::Count, styles[id - 704]));
    SetRows(table, {557}, FamilyRow(CutInRow, CatalogOp::Count, 10));
    SetRows(table, {558}, FamilyRow(CutInRow, CatalogOp::Count, 20));
    SetRows(table, {559}, FamilyRow(CutInRow, CatalogOp::Count, -1));
    SetTable(table, kLeaves, LeavesRow);
}

} // namespace effectfactory
