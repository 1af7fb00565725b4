// Effect requests and the effect factory: battle presentation fills a request and the factory turns its id
// into the catalog's effects, returning the main effect of the ids that have one. The factory keeps no state.
// Window thread only.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <cstring>

class CEffect;

constexpr int32_t kEffectIdCount = 731; // ids 1 to 731

struct SEffectRequest {
    int32_t id = 0;
    double startTime = 0;
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 target{0, 0, 0};
    D3DXVECTOR3 direction{0, 0, 0}; // x: a yaw in radians (a whole vector for a few ids)
    D3DXVECTOR3 scale{0, 0, 0};     // x: the size factor
    int32_t variant = 0;
    uint32_t value = 0;  // a float or an int32 by id
    uint32_t value2 = 0; // a float or an int32 by id; any bit set reads as "on"

    float ValueFloat() const { return BitsAsFloat(value); }
    int32_t ValueInt() const { return (int32_t)value; }
    float Value2Float() const { return BitsAsFloat(value2); }
    void SetValue(float v) { std::memcpy(&value, &v, 4); }
    void SetValue(int32_t v) { value = (uint32_t)v; }
    void SetValue2(float v) { std::memcpy(&value2, &v, 4); }
    void SetValue2(int32_t v) { value2 = (uint32_t)v; }

    static float BitsAsFloat(uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

// Truncation of a float toward zero that never overflows (0 when not finite; clamped to int32).
int32_t TruncToInt(double v);
// A count read from request data: 0 when not finite or below 0, else truncated and at most `cap`.
uint32_t TruncToCount(double v, uint32_t cap);

// An angle word in degrees as hit effects read it: a negative value plus 360, then mirrored to 360 minus it
// when the request faces the other way (direction x negative); in radians.
float HitAngleRadians(float degrees, float directionX);

// Data-driven counts of an entry stay within this many effects.
constexpr int32_t kRowCountCap = 64;
// A count asked for by request data: 0 for values that are not finite or not positive, at most
// kRowCountCap (with a log line naming the id).
int32_t CappedCount(int id, double wanted);

// Creates the effects of the request's id and returns its main effect (null for ids without one, for ids
// without an entry and for ids outside 1..731).
CEffect* CreateEffect(const SEffectRequest& request);
// Forgets which ids' dropped results were told, so a test sees each told again.
void ForgetDroppedResultNotesForTesting();
// A request of the id at the position with size 1 and every other field 0.
CEffect* PlayEffect(int id, const D3DXVECTOR3* position);
// As PlayEffect with a size and a target ((0, 0, 0) when null).
CEffect* PlayEffectAt(int id, const D3DXVECTOR3* position, float scale, const D3DXVECTOR3* target);
