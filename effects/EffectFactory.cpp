// The effect factory: the dispatch through the row table, the row context and the two front ends.
#include "effects/EffectRequest.h"

#include "effects/Effect.h"
#include "effects/EffectFactoryRows.h"
#include "effects/EffectSound.h"
#include "qlib/log.h"

#include <bitset>
#include <cmath>
#include <limits>

namespace effectfactory {

RowContext::RowContext(const SEffectRequest& request, const RowEntry& entry)
    : q(request), row(entry), s(request.scale.x), angle(request.direction.x), value(request.ValueFloat()),
      value2(request.Value2Float()) {}

CEffect* RowContext::Call(CatalogOp op, std::initializer_list<CatalogArg> args) {
    return EffectCatalog().Call(op, q, std::span<const CatalogArg>(args.begin(), args.size()));
}

CEffect* RowContext::CallFor(const SEffectRequest& request, CatalogOp op,
                             std::initializer_list<CatalogArg> args) {
    return EffectCatalog().Call(op, request, std::span<const CatalogArg>(args.begin(), args.size()));
}

double RowContext::CallTimed(CatalogOp op, std::initializer_list<CatalogArg> args) {
    return EffectCatalog().CallTimed(op, q, std::span<const CatalogArg>(args.begin(), args.size()));
}

uint32_t RowContext::Colour(CatalogOp lookup, int32_t selector) {
    return EffectCatalog().LookUpColour(lookup, selector);
}

std::array<uint32_t, 4> RowContext::Colours(CatalogOp lookup, int32_t selector) {
    return EffectCatalog().LookUpColours(lookup, selector);
}

void RowContext::Sound(const char16_t* name, int32_t volume, double delay) {
    PlayEffectSE(name, volume, delay);
}

int32_t RowContext::ValueTrunc() const {
    return TruncToInt(value);
}
int32_t RowContext::Value2Trunc() const {
    return TruncToInt(value2);
}
int32_t RowContext::AngleTrunc() const {
    return TruncToInt(angle);
}

void SetRows(RowTable& table, std::initializer_list<int> ids, const RowEntry& entry) {
    for (int id : ids)
        table[id - 1] = entry;
}

} // namespace effectfactory

int32_t TruncToInt(double v) {
    if (!std::isfinite(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return (int32_t)v;
}

uint32_t TruncToCount(double v, uint32_t cap) {
    if (!(v >= 0)) // NaN too
        return 0;
    return v >= (double)cap ? cap : (uint32_t)v;
}

float HitAngleRadians(float degrees, float directionX) {
    float a = degrees;
    if (a < 0)
        a += 360.0f;
    if (directionX < 0)
        a = 360.0f - a;
    return a * 0.017453292f;
}

int32_t CappedCount(int id, double wanted) {
    const int32_t n = std::isfinite(wanted) && wanted > 0 ? TruncToInt(wanted) : 0;
    if (n > kRowCountCap) {
        quillon::log_print("CreateEffect: effect %d asks for %d effects; making %d", id, n, kRowCountCap);
        return kRowCountCap;
    }
    return n;
}

namespace {

using namespace effectfactory;

const RowTable& Rows() {
    static const RowTable rows = [] {
        RowTable table{};
        AddSimpleRows(table);
        AddFamilyRows(table);
        AddCompositeRowsLow(table);
        AddCompositeRowsHigh(table);
        AddRowSounds(table);
        return table;
    }();
    return rows;
}

// The ids whose dropped result was told, each once per run.
std::bitset<kEffectIdCount + 1>& ToldDroppedResults() {
    static std::bitset<kEffectIdCount + 1> told;
    return told;
}

// An unregistered main effect sent by a caller that drops it shows nothing: a data error worth one line.
void NoteDroppedResult(int id, CEffect* result) {
    std::bitset<kEffectIdCount + 1>& told = ToldDroppedResults();
    if (result == nullptr || (result->flags & EFFECT_REGISTERED) || id < 1 || id > kEffectIdCount || told[id])
        return;
    told[id] = true;
    quillon::log_print("PlayEffect: effect %d returns an unregistered effect that only its owner can run",
                       id);
}

} // namespace

void ForgetDroppedResultNotesForTesting() {
    ToldDroppedResults().reset();
}

CEffect* CreateEffect(const SEffectRequest& request) {
    if (request.id < 1 || request.id > kEffectIdCount)
        return nullptr;
    const RowEntry& row = Rows()[request.id - 1];
    if (row.body == nullptr)
        return nullptr; // ids 106, 108 and 109 have no entry
    RowContext context(request, row);
    CEffect* made;
    if (row.flags & kRowInterface) {
        // The row's effects join the interface group; the flag is clear afterwards, even when a constructor
        // throws (the sender restores its own value).
        struct ClearFlag {
            ~ClearFlag() { effectInterfaceFlag = 0; }
        } clear;
        effectInterfaceFlag = 1;
        made = row.body(context);
    } else {
        made = row.body(context);
    }
    for (const SoundCue& cue : row.sounds)
        PlayEffectSE(cue.name, cue.volume, cue.delay);
    return (row.flags & kRowReturns) ? made : nullptr;
}

CEffect* PlayEffect(int id, const D3DXVECTOR3* position) {
    SEffectRequest request;
    request.id = id;
    if (position)
        request.position = *position;
    request.scale.x = 1.0f;
    CEffect* result = CreateEffect(request);
    NoteDroppedResult(id, result);
    return result;
}

CEffect* PlayEffectAt(int id, const D3DXVECTOR3* position, float scale, const D3DXVECTOR3* target) {
    SEffectRequest request;
    request.id = id;
    if (position)
        request.position = *position;
    request.scale.x = scale;
    if (target)
        request.target = *target;
    CEffect* result = CreateEffect(request);
    NoteDroppedResult(id, result);
    return result;
}
