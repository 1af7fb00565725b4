// The effect factory's row table, shared by the files that fill it: one entry per effect id (index id - 1),
// its body (the catalog calls in order), the sounds played after the body, whether the body runs with the
// interface flag set, and the row's own constants. Internal to the factory; window thread only.
#pragma once

#include "effects/EffectRequest.h"
#include "effects/catalog/EffectCatalog.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace effectfactory {

using A = CatalogArg;
using Op = CatalogOp;

// A sound of a row: name, volume percent and delay in seconds.
struct SoundCue {
    const char16_t* name;
    int32_t volume = 100;
    double delay = 0;
};

class RowContext;
using RowBody = CEffect* (*)(RowContext&);

// Row flags.
constexpr uint8_t kRowInterface = 1; // the body runs with effectInterfaceFlag set, and leaves it clear
constexpr uint8_t kRowReturns = 2;   // the body's result is the id's main effect

struct RowEntry {
    RowBody body = nullptr;
    CatalogOp op = CatalogOp::Count; // the call of single-call and family rows
    uint8_t flags = 0;
    int32_t aux = 0; // a row constant: an argument recipe, an index into a family table
    std::span<const SoundCue> sounds;
};

using RowTable = std::array<RowEntry, kEffectIdCount>;

// What a body works with: the request, its usual readings, and the calls.
class RowContext {
  public:
    RowContext(const SEffectRequest& request, const RowEntry& row);

    const SEffectRequest& q;
    const RowEntry& row;
    const float s;      // the size factor
    const float angle;  // the yaw
    const float value;  // `value` read as a float
    const float value2; // `value2` read as a float

    // One catalog operation for this request (or for another request the row builds).
    CEffect* Call(CatalogOp op, std::initializer_list<CatalogArg> args);
    CEffect* CallFor(const SEffectRequest& request, CatalogOp op, std::initializer_list<CatalogArg> args);
    // An operation that answers a time.
    double CallTimed(CatalogOp op, std::initializer_list<CatalogArg> args);
    // A colour lookup of the catalog.
    uint32_t Colour(CatalogOp lookup, int32_t selector);
    // The four colours of a colour-set lookup.
    std::array<uint32_t, 4> Colours(CatalogOp lookup, int32_t selector);
    // Plays a sound now (delay 0) or after the delay.
    void Sound(const char16_t* name, int32_t volume = 100, double delay = 0);

    // Argument shorthands.
    static A P() { return A::Position(); }
    static A T() { return A::Target(); }
    static A Q() { return A::Request(); }
    static A F(float v) { return A::Float(v); }
    static A D(double v) { return A::Double(v); }
    static A I(int32_t v) { return A::Int(v); }
    static A C(uint32_t argb) { return A::Colour(argb); }
    static A Pt(const D3DXVECTOR3& p) { return A::Point(p); }
    static A N(const char* name) { return A::Name(name); }
    static A E(CEffect* e) { return A::Effect(e); }
    A S() const { return A::Float(s); }
    A S(float k) const { return A::Float(s * k); }
    // Truncations of the request's numbers (0 for values that are not finite or beyond int32).
    int32_t ValueTrunc() const;
    int32_t Value2Trunc() const;
    int32_t AngleTrunc() const;
    // `value2` as an on/off flag: any bit set.
    bool Value2On() const { return q.value2 != 0; }
};

// The colour selector of the hit rows (`value` truncated).
int32_t HitSelector(RowContext& r);
// The hit rows with a colour set (streak, ring, glow, fan colours for the element `type`): a glow (none, of
// the size, or of half of it), streaks, a fan when asked and SpawnEffect285's ring pair, all after `delay`.
enum class HitGlow { None, Full, Half };
CEffect* HitSetGlowRow(RowContext& r, CatalogOp set, HitGlow glow, bool fan, int32_t type, float size,
                       double delay);

// The files that fill the table. Each sets only the ids of its part.
void AddSimpleRows(RowTable& table);        // one call with request fields (and the constant variants)
void AddFamilyRows(RowTable& table);        // projectiles, elements, explosions, smokes, constructor families
void AddCompositeRowsLow(RowTable& table);  // composite rows of ids 1 to 299
void AddCompositeRowsHigh(RowTable& table); // composite rows of ids 300 to 731
void AddRowSounds(RowTable& table);         // the fixed sound lists

// An entry of a composite row.
inline RowEntry Entry(RowBody body, uint8_t flags = 0, int32_t aux = 0) {
    RowEntry e;
    e.body = body;
    e.flags = flags;
    e.aux = aux;
    return e;
}
// The usual call of a composite row's part: position and s.
inline CEffect* PS(RowContext& r, CatalogOp op) {
    return r.Call(op, {r.P(), r.S()});
}
// A part called n times; each call learns its index.
inline void Repeat(RowContext& r, CatalogOp op, int n) {
    for (int k = 0; k < n; ++k)
        r.Call(op, {r.P(), r.S(), r.I(k)});
}

// Puts an entry on each listed id.
void SetRows(RowTable& table, std::initializer_list<int> ids, const RowEntry& entry);

} // namespace effectfactory
