// The effect factory: the row table of the ids and the dispatch through the catalog.
#include "effects/EffectRequest.h"

#include "effects/Effect.h"
#include "effects/catalog/EffectCatalog.h"
#include "qlib/log.h"

#include <array>
#include <bitset>
#include <vector>

namespace {

// How a row builds its arguments from the request (s: the size factor, angle: the yaw).
enum class Recipe : uint8_t {
    None,
    PosS,             // position, s
    Request,          // the whole request
    PosSValue,        // position, s, value (float)
    Pos,              // position
    PosSAngle,        // position, s, angle
    PosSValueAngle,   // position, s, value (float), angle
    PosSVariant,      // position, s, variant
    PosSValueVariant, // position, s, value (float), variant
    PosVariant,       // position, variant
    PosValueS,        // position, value (float), s
    PosAngle,         // position, angle
    PosSThird,        // position, s / 3
    PosSDouble,       // position, s x 2
};

struct RowSpec {
    int32_t id;
    CatalogOp op;
    Recipe recipe;
};

// Rows that make one catalog call from request fields.
constexpr RowSpec kSingleCallRows[] = {
    {3, CatalogOp::SpawnEffect3, Recipe::PosS},
    {4, CatalogOp::SpawnEffect4, Recipe::Pos},
    {5, CatalogOp::SpawnEffect5, Recipe::PosSVariant},
    {12, CatalogOp::SpawnEffect12, Recipe::PosS},
    {13, CatalogOp::SpawnEffect13, Recipe::PosSValue},
    {14, CatalogOp::SpawnEffect14, Recipe::PosSValue},
    {15, CatalogOp::SpawnEffect15, Recipe::PosSValue},
    {16, CatalogOp::SpawnEffect16, Recipe::PosSValue},
    {17, CatalogOp::SpawnEffect17, Recipe::PosS},
    {20, CatalogOp::SpawnEffect20, Recipe::PosSValue},
    {23, CatalogOp::SpawnEffect23, Recipe::PosSValue},
    {24, CatalogOp::SpawnEffect24, Recipe::PosSValue},
    {26, CatalogOp::SpawnEffect26, Recipe::PosSThird},
    {27, CatalogOp::SpawnEffect27, Recipe::PosS},
    {28, CatalogOp::SpawnEffect28, Recipe::PosS},
    {29, CatalogOp::SpawnEffect29, Recipe::PosS},
    {30, CatalogOp::SpawnEffect30, Recipe::PosS},
    {31, CatalogOp::SpawnEffect31, Recipe::PosS},
    {32, CatalogOp::SpawnEffect32, Recipe::PosS},
    {33, CatalogOp::SpawnEffect32, Recipe::PosS},
    {39, CatalogOp::SpawnEffect39, Recipe::PosS},
    {40, CatalogOp::SpawnEffect40, Recipe::PosS},
    {41, CatalogOp::SpawnEffect41, Recipe::PosS},
    {42, CatalogOp::SpawnEffect42, Recipe::PosS},
    {45, CatalogOp::SpawnEffect45, Recipe::PosS},
    {55, CatalogOp::SpawnEffect55, Recipe::PosS},
    {56, CatalogOp::SpawnEffect56, Recipe::PosS},
    {57, CatalogOp::SpawnEffect57, Recipe::PosS},
    {58, CatalogOp::SpawnEffect58, Recipe::PosS},
    {80, CatalogOp::SpawnEffect80, Recipe::PosS},
    {87, CatalogOp::SpawnEffect87, Recipe::PosS},
    {88, CatalogOp::SpawnEffect88, Recipe::Pos},
    {93, CatalogOp::SpawnEffect93, Recipe::PosS},
    {96, CatalogOp::SpawnEffect96, Recipe::Request},
    {98, CatalogOp::SpawnEffect98, Recipe::Request},
    {99, CatalogOp::SpawnEffect99, Recipe::Request},
    {104, CatalogOp::SpawnEffect104, Recipe::Request},
    {128, CatalogOp::SpawnEffect128, Recipe::PosSVariant},
    {129, CatalogOp::SpawnEffect129, Recipe::Request},
    {130, CatalogOp::SpawnEffect130, Recipe::Request},
    {132, CatalogOp::SpawnEffect132, Recipe::Request},
    {134, CatalogOp::SpawnEffect134, Recipe::Request},
    {135, CatalogOp::SpawnEffect135, Recipe::Request},
    {136, CatalogOp::SpawnEffect136, Recipe::Request},
    {138, CatalogOp::SpawnEffect138, Recipe::Request},
    {141, CatalogOp::SpawnEffect141, Recipe::Request},
    {142, CatalogOp::SpawnEffect96, Recipe::Request},
    {145, CatalogOp::SpawnEffect99, Recipe::Request},
    {146, CatalogOp::SpawnEffect146, Recipe::Request},
    {147, CatalogOp::SpawnEffect146, Recipe::Request},
    {148, CatalogOp::SpawnEffect45, Recipe::PosS},
    {149, CatalogOp::SpawnEffect149, Recipe::Request},
    {150, CatalogOp::SpawnEffect130, Recipe::Request},
    {151, CatalogOp::SpawnEffect151, Recipe::Request},
    {152, CatalogOp::SpawnEffect135, Recipe::Request},
    {153, CatalogOp::SpawnEffect136, Recipe::Request},
    {155, CatalogOp::SpawnEffect155, Recipe::Request},
    {159, CatalogOp::SpawnEffect159, Recipe::PosS},
    {160, CatalogOp::SpawnEffect160, Recipe::PosS},
    {161, CatalogOp::SpawnEffect12, Recipe::PosS},
    {162, CatalogOp::SpawnEffect162, Recipe::PosS},
    {163, CatalogOp::SpawnEffect18, Recipe::PosS},
    {166, CatalogOp::SpawnEffect166, Recipe::PosSValue},
    {169, CatalogOp::SpawnEffect169, Recipe::PosSValue},
    {170, CatalogOp::SpawnEffect170, Recipe::PosSValue},
    {173, CatalogOp::SpawnEffect173, Recipe::PosS},
    {174, CatalogOp::SpawnEffect174, Recipe::PosS},
    {180, CatalogOp::SpawnEffect180, Recipe::PosS},
    {182, CatalogOp::SpawnEffect182, Recipe::PosS},
    {183, CatalogOp::SpawnEffect61, Recipe::PosS},
    {186, CatalogOp::SpawnEffect186, Recipe::PosS},
    {188, CatalogOp::SpawnEffect188, Recipe::PosS},
    {189, CatalogOp::SpawnEffect189, Recipe::PosSAngle},
    {191, CatalogOp::SpawnEffect191, Recipe::PosSAngle},
    {192, CatalogOp::SpawnEffect62, Recipe::PosSAngle},
    {199, CatalogOp::SpawnEffect199, Recipe::PosSValueAngle},
    {200, CatalogOp::SpawnEffect200, Recipe::PosSValueAngle},
    {201, CatalogOp::SpawnEffect201, Recipe::PosSValueAngle},
    {202, CatalogOp::SpawnEffect202, Recipe::PosS},
    {203, CatalogOp::SpawnEffect203, Recipe::PosS},
    {204, CatalogOp::SpawnEffect204, Recipe::PosSValueAngle},
    {205, CatalogOp::SpawnEffect205, Recipe::PosS},
    {206, CatalogOp::SpawnEffect206, Recipe::PosSAngle},
    {207, CatalogOp::SpawnEffect207, Recipe::PosS},
    {209, CatalogOp::SpawnEffect209, Recipe::Request},
    {210, CatalogOp::SpawnEffect210, Recipe::Request},
    {224, CatalogOp::SpawnEffect224, Recipe::PosS},
    {231, CatalogOp::SpawnEffect189, Recipe::PosSAngle},
    {232, CatalogOp::SpawnEffect191, Recipe::PosSAngle},
    {233, CatalogOp::SpawnEffect233, Recipe::PosSAngle},
    {235, CatalogOp::SpawnEffect235, Recipe::PosS},
    {236, CatalogOp::SpawnEffect236, Recipe::PosS},
    {240, CatalogOp::SpawnEffect182, Recipe::PosS},
    {241, CatalogOp::SpawnEffect241, Recipe::PosS},
    {243, CatalogOp::SpawnEffect159, Recipe::PosS},
    {244, CatalogOp::SpawnEffect210, Recipe::Request},
    {247, CatalogOp::SpawnEffect235, Recipe::PosS},
    {250, CatalogOp::SpawnEffect203, Recipe::PosS},
    {251, CatalogOp::SpawnEffect204, Recipe::PosSValueAngle},
    {253, CatalogOp::SpawnEffect198, Recipe::PosS},
    {254, CatalogOp::SpawnEffect198, Recipe::PosS},
    {256, CatalogOp::SpawnEffect205, Recipe::PosS},
    {257, CatalogOp::SpawnEffect205, Recipe::PosS},
    {258, CatalogOp::SpawnEffect188, Recipe::PosS},
    {259, CatalogOp::SpawnEffect189, Recipe::PosSAngle},
    {260, CatalogOp::SpawnEffect191, Recipe::PosSAngle},
    {261, CatalogOp::SpawnEffect233, Recipe::PosSAngle},
    {262, CatalogOp::SpawnEffect235, Recipe::PosS},
    {263, CatalogOp::SpawnEffect236, Recipe::PosS},
    {264, CatalogOp::SpawnEffect264, Recipe::Request},
    {279, CatalogOp::SpawnEffect279, Recipe::PosS},
    {284, CatalogOp::SpawnEffect284, Recipe::PosS},
    {287, CatalogOp::SpawnEffect287, Recipe::Request},
    {288, CatalogOp::SpawnEffect288, Recipe::PosS},
    {289, CatalogOp::SpawnEffect289, Recipe::PosS},
    {290, CatalogOp::SpawnEffect290, Recipe::Request},
    {291, CatalogOp::SpawnEffect291, Recipe::Request},
    {294, CatalogOp::SpawnEffect290, Recipe::Request},
    {303, CatalogOp::SpawnEffect203, Recipe::PosS},
    {304, CatalogOp::SpawnEffect204, Recipe::PosSValueAngle},
    {305, CatalogOp::SpawnEffect199, Recipe::PosSValueAngle},
    {306, CatalogOp::SpawnEffect200, Recipe::PosSValueAngle},
    {307, CatalogOp::SpawnEffect201, Recipe::PosSValueAngle},
    {314, CatalogOp::SpawnEffect314, Recipe::PosSDouble},
    {332, CatalogOp::SpawnEffect129, Recipe::Request},
    {333, CatalogOp::SpawnEffect333, Recipe::PosS},
    {334, CatalogOp::SpawnEffect46, Recipe::PosS},
    {335, CatalogOp::SpawnEffect335, Recipe::PosS},
    {339, CatalogOp::SpawnEffect57, Recipe::PosS},
    {340, CatalogOp::SpawnEffect58, Recipe::PosS},
    {355, CatalogOp::SpawnEffect39, Recipe::PosS},
    {356, CatalogOp::SpawnEffect40, Recipe::PosS},
    {360, CatalogOp::SpawnEffect29, Recipe::PosS},
    {361, CatalogOp::SpawnEffect30, Recipe::PosS},
    {362, CatalogOp::SpawnEffect31, Recipe::PosS},
    {374, CatalogOp::SpawnEffect224, Recipe::PosS},
    {375, CatalogOp::SpawnEffect210, Recipe::Request},
    {376, CatalogOp::SpawnEffect159, Recipe::PosS},
    {377, CatalogOp::SpawnEffect236, Recipe::PosS},
    {380, CatalogOp::SpawnEffect56, Recipe::PosS},
    {381, CatalogOp::SpawnEffect55, Recipe::PosS},
    {382, CatalogOp::SpawnEffect98, Recipe::Request},
    {383, CatalogOp::SpawnEffect264, Recipe::Request},
    {384, CatalogOp::SpawnEffect104, Recipe::Request},
    {387, CatalogOp::SpawnEffect387, Recipe::PosS},
    {388, CatalogOp::SpawnEffect388, Recipe::PosS},
    {390, CatalogOp::SpawnEffect390, Recipe::PosSValue},
    {391, CatalogOp::SpawnEffect391, Recipe::PosS},
    {393, CatalogOp::SpawnEffect393, Recipe::PosSValue},
    {395, CatalogOp::SpawnEffect395, Recipe::PosS},
    {401, CatalogOp::SpawnEffect401, Recipe::PosS},
    {407, CatalogOp::SpawnEffect407, Recipe::PosVariant},
    {408, CatalogOp::SpawnEffect407, Recipe::PosVariant},
    {411, CatalogOp::SpawnEffect411, Recipe::PosS},
    {415, CatalogOp::SpawnEffect415, Recipe::PosS},
    {421, CatalogOp::SpawnEffect421, Recipe::PosS},
    {423, CatalogOp::SpawnEffect423, Recipe::PosS},
    {429, CatalogOp::SpawnEffect429, Recipe::PosS},
    {431, CatalogOp::SpawnEffect430, Recipe::PosS},
    {432, CatalogOp::SpawnEffect430b, Recipe::PosS},
    {433, CatalogOp::SpawnEffect433, Recipe::PosS},
    {438, CatalogOp::SpawnEffect438, Recipe::PosS},
    {444, CatalogOp::SpawnEffect444, Recipe::PosValueS},
    {446, CatalogOp::SpawnEffect446, Recipe::PosS},
    {460, CatalogOp::SpawnEffect460, Recipe::PosS},
    {465, CatalogOp::SpawnEffect465, Recipe::PosS},
    {466, CatalogOp::SpawnEffect466, Recipe::PosS},
    {467, CatalogOp::SpawnEffect467, Recipe::PosS},
    {500, CatalogOp::SpawnEffect500, Recipe::PosS},
    {501, CatalogOp::SpawnEffect501, Recipe::PosS},
    {504, CatalogOp::SpawnEffect504, Recipe::PosS},
    {510, CatalogOp::SpawnEffect489, Recipe::PosS},
    {514, CatalogOp::SpawnEffect26, Recipe::PosS},
    {523, CatalogOp::SpawnEffect523, Recipe::PosS},
    {549, CatalogOp::SpawnEffect549, Recipe::Pos},
    {554, CatalogOp::SpawnEffect554, Recipe::PosAngle},
    {555, CatalogOp::SpawnEffect555, Recipe::PosS},
    {570, CatalogOp::SpawnEffect570, Recipe::PosSValue},
    {572, CatalogOp::SpawnEffect572, Recipe::PosSValue},
    {573, CatalogOp::SpawnEffect573, Recipe::PosSValue},
    {581, CatalogOp::SpawnEffect581, Recipe::PosS},
    {588, CatalogOp::SpawnEffect588, Recipe::Pos},
    {589, CatalogOp::SpawnEffect589, Recipe::Pos},
    {590, CatalogOp::SpawnEffect590, Recipe::PosS},
    {591, CatalogOp::SpawnEffect591, Recipe::PosS},
    {595, CatalogOp::SpawnEffect595, Recipe::Pos},
    {596, CatalogOp::SpawnEffect596, Recipe::PosSValue},
    {604, CatalogOp::SpawnEffect604, Recipe::PosAngle},
    {615, CatalogOp::SpawnEffect615, Recipe::PosSValue},
    {619, CatalogOp::SpawnEffect24, Recipe::PosSValue},
    {624, CatalogOp::SpawnEffect624, Recipe::PosSValue},
    {633, CatalogOp::SpawnEffect633, Recipe::PosS},
    {653, CatalogOp::SpawnEffect653, Recipe::PosS},
    {663, CatalogOp::SpawnEffect663, Recipe::PosS},
    {678, CatalogOp::SpawnEffect678, Recipe::PosS},
    {680, CatalogOp::SpawnEffect680, Recipe::PosS},
    {682, CatalogOp::SpawnEffect682, Recipe::PosS},
    {683, CatalogOp::SpawnEffect683, Recipe::PosS},
    {684, CatalogOp::SpawnEffect684, Recipe::PosS},
    {688, CatalogOp::SpawnEffect688, Recipe::PosS},
    {690, CatalogOp::SpawnEffect690, Recipe::PosSVariant},
    {700, CatalogOp::SpawnEffect700, Recipe::PosS},
    {701, CatalogOp::SpawnEffect701, Recipe::PosSValueVariant},
    {711, CatalogOp::SpawnEffect711, Recipe::PosS},
    {720, CatalogOp::SpawnEffect720, Recipe::PosS},
    {722, CatalogOp::SpawnEffect722, Recipe::PosSValueAngle},
    {724, CatalogOp::SpawnEffect724, Recipe::Pos},
    {725, CatalogOp::SpawnEffect725, Recipe::PosS},
    {726, CatalogOp::SpawnEffect726, Recipe::PosS},
    {727, CatalogOp::SpawnEffect727, Recipe::PosS},
    {728, CatalogOp::SpawnEffect728, Recipe::PosS},
    {729, CatalogOp::SpawnEffect601, Recipe::PosS},
    {730, CatalogOp::SpawnEffect730, Recipe::Pos},
    {731, CatalogOp::SpawnEffect731, Recipe::PosS},
};

// The ids whose row hands back what its call returns (some of those calls return null).
constexpr int32_t kReturningIds[] = {96,  98,  99,  103, 104, 129, 130, 132, 134, 135, 136, 138, 141,
                                     142, 145, 146, 147, 149, 150, 151, 152, 153, 209, 210, 332, 711};

struct Row {
    CatalogOp op = CatalogOp::Count;
    Recipe recipe = Recipe::None;
    bool returns = false;
};

const std::array<Row, kEffectIdCount>& Rows() {
    static const std::array<Row, kEffectIdCount> rows = [] {
        std::array<Row, kEffectIdCount> r{};
        for (const RowSpec& spec : kSingleCallRows)
            r[spec.id - 1] = {spec.op, spec.recipe, false};
        for (int32_t id : kReturningIds)
            r[id - 1].returns = true;
        return r;
    }();
    return rows;
}

std::vector<CatalogArg> Arguments(Recipe recipe, const SEffectRequest& q) {
    using A = CatalogArg;
    const float s = q.scale.x, angle = q.direction.x, value = q.ValueFloat();
    switch (recipe) {
    case Recipe::PosS:
        return {A::Position(), A::Float(s)};
    case Recipe::Request:
        return {A::Request()};
    case Recipe::PosSValue:
        return {A::Position(), A::Float(s), A::Float(value)};
    case Recipe::Pos:
        return {A::Position()};
    case Recipe::PosSAngle:
        return {A::Position(), A::Float(s), A::Float(angle)};
    case Recipe::PosSValueAngle:
        return {A::Position(), A::Float(s), A::Float(value), A::Float(angle)};
    case Recipe::PosSVariant:
        return {A::Position(), A::Float(s), A::Int(q.variant)};
    case Recipe::PosSValueVariant:
        return {A::Position(), A::Float(s), A::Float(value), A::Int(q.variant)};
    case Recipe::PosVariant:
        return {A::Position(), A::Int(q.variant)};
    case Recipe::PosValueS:
        return {A::Position(), A::Float(value), A::Float(s)};
    case Recipe::PosAngle:
        return {A::Position(), A::Float(angle)};
    case Recipe::PosSThird:
        return {A::Position(), A::Float(s / 3)};
    case Recipe::PosSDouble:
        return {A::Position(), A::Float(s * 2)};
    case Recipe::None:
        break;
    }
    return {};
}

// An unregistered main effect sent by a caller that drops it shows nothing: a data error worth one line.
void NoteDroppedResult(int id, CEffect* result) {
    static std::bitset<kEffectIdCount + 1> told;
    if (result == nullptr || (result->flags & EFFECT_REGISTERED) || id < 1 || id > kEffectIdCount || told[id])
        return;
    told[id] = true;
    quillon::log_print("PlayEffect: effect %d returns an unregistered effect that only its owner can run",
                       id);
}

} // namespace

CEffect* CreateEffect(const SEffectRequest& request) {
    if (request.id < 1 || request.id > kEffectIdCount)
        return nullptr;
    const Row& row = Rows()[request.id - 1];
    if (row.recipe == Recipe::None) {
        // Ids 106, 108 and 109 have no entry; the other rows of the catalogue are still to come.
        static std::bitset<kEffectIdCount + 1> told;
        if (request.id != 106 && request.id != 108 && request.id != 109 && !told[request.id]) {
            told[request.id] = true;
            quillon::log_print("CreateEffect: effect %d has no row yet; nothing is made", request.id);
        }
        return nullptr;
    }
    const std::vector<CatalogArg> args = Arguments(row.recipe, request);
    CEffect* made = EffectCatalog().Call(row.op, request, args);
    return row.returns ? made : nullptr;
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
