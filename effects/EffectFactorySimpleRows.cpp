// Rows of one catalog call: the request fields by an argument recipe, and the rows that pass constants in
// place of some of those fields.
#include "effects/EffectFactoryRows.h"

#include <cmath>
#include <cstdint>

namespace effectfactory {
namespace {

// How a row builds its arguments from the request (s: the size factor, angle: the yaw).
enum Recipe : int32_t {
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

struct SingleCall {
    int32_t id;
    CatalogOp op;
    Recipe recipe;
};

constexpr SingleCall kSingleCallRows[] = {
    {3, Op::SpawnEffect3, PosS},
    {4, Op::SpawnEffect4, Pos},
    {5, Op::SpawnEffect5, PosSVariant},
    {12, Op::SpawnEffect12, PosS},
    {13, Op::SpawnEffect13, PosSValue},
    {14, Op::SpawnEffect14, PosSValue},
    {15, Op::SpawnEffect15, PosSValue},
    {16, Op::SpawnEffect16, PosSValue},
    {17, Op::SpawnEffect17, PosS},
    {20, Op::SpawnEffect20, PosSValue},
    {23, Op::SpawnEffect23, PosSValue},
    {24, Op::SpawnEffect24, PosSValue},
    {26, Op::SpawnEffect26, PosSThird},
    {27, Op::SpawnEffect27, PosS},
    {28, Op::SpawnEffect28, PosS},
    {29, Op::SpawnEffect29, PosS},
    {30, Op::SpawnEffect30, PosS},
    {31, Op::SpawnEffect31, PosS},
    {32, Op::SpawnEffect32, PosS},
    {33, Op::SpawnEffect32, PosS},
    {39, Op::SpawnEffect39, PosS},
    {40, Op::SpawnEffect40, PosS},
    {41, Op::SpawnEffect41, PosS},
    {42, Op::SpawnEffect42, PosS},
    {45, Op::SpawnEffect45, PosS},
    {55, Op::SpawnEffect55, PosS},
    {56, Op::SpawnEffect56, PosS},
    {57, Op::SpawnEffect57, PosS},
    {58, Op::SpawnEffect58, PosS},
    {80, Op::SpawnEffect80, PosS},
    {87, Op::SpawnEffect87, PosS},
    {88, Op::SpawnEffect88, Pos},
    {93, Op::SpawnEffect93, PosS},
    {96, Op::SpawnEffect96, Request},
    {98, Op::SpawnEffect98, Request},
    {99, Op::SpawnEffect99, Request},
    {104, Op::SpawnEffect104, Request},
    {128, Op::SpawnEffect128, PosSVariant},
    {129, Op::SpawnEffect129, Request},
    {130, Op::SpawnEffect130, Request},
    {132, Op::SpawnEffect132, Request},
    {134, Op::SpawnEffect134, Request},
    {135, Op::SpawnEffect135, Request},
    {136, Op::SpawnEffect136, Request},
    {138, Op::SpawnEffect138, Request},
    {141, Op::SpawnEffect141, Request},
    {142, Op::SpawnEffect96, Request},
    {145, Op::SpawnEffect99, Request},
    {146, Op::SpawnEffect146, Request},
    {147, Op::SpawnEffect146, Request},
    {148, Op::SpawnEffect45, PosS},
    {149, Op::SpawnEffect149, Request},
    {150, Op::SpawnEffect130, Request},
    {151, Op::SpawnEffect151, Request},
    {152, Op::SpawnEffect135, Request},
    {153, Op::SpawnEffect136, Request},
    {155, Op::SpawnEffect155, Request},
    {159, Op::SpawnEffect159, PosS},
    {160, Op::SpawnEffect160, PosS},
    {161, Op::SpawnEffect12, PosS},
    {162, Op::SpawnEffect162, PosS},
    {163, Op::SpawnEffect18, PosS},
    {166, Op::SpawnEffect166, PosSValue},
    {169, Op::SpawnEffect169, PosSValue},
    {170, Op::SpawnEffect170, PosSValue},
    {173, Op::SpawnEffect173, PosS},
    {174, Op::SpawnEffect174, PosS},
    {180, Op::SpawnEffect180, PosS},
    {182, Op::SpawnEffect182, PosS},
    {183, Op::SpawnEffect61, PosS},
    {186, Op::SpawnEffect186, PosS},
    {188, Op::SpawnEffect188, PosS},
    {189, Op::SpawnEffect189, PosSAngle},
    {191, Op::SpawnEffect191, PosSAngle},
    {192, Op::SpawnEffect62, PosSAngle},
    {199, Op::SpawnEffect199, PosSValueAngle},
    {200, Op::SpawnEffect200, PosSValueAngle},
    {201, Op::SpawnEffect201, PosSValueAngle},
    {202, Op::SpawnEffect202, PosS},
    {203, Op::SpawnEffect203, PosS},
    {204, Op::SpawnEffect204, PosSValueAngle},
    {205, Op::SpawnEffect205, PosS},
    {206, Op::SpawnEffect206, PosSAngle},
    {207, Op::SpawnEffect207, PosS},
    {209, Op::SpawnEffect209, Request},
    {210, Op::SpawnEffect210, Request},
    {224, Op::SpawnEffect224, PosS},
    {231, Op::SpawnEffect189, PosSAngle},
    {232, Op::SpawnEffect191, PosSAngle},
    {233, Op::SpawnEffect233, PosSAngle},
    {235, Op::SpawnEffect235, PosS},
    {236, Op::SpawnEffect236, PosS},
    {240, Op::SpawnEffect182, PosS},
    {241, Op::SpawnEffect241, PosS},
    {243, Op::SpawnEffect159, PosS},
    {244, Op::SpawnEffect210, Request},
    {247, Op::SpawnEffect235, PosS},
    {250, Op::SpawnEffect203, PosS},
    {251, Op::SpawnEffect204, PosSValueAngle},
    {253, Op::SpawnEffect198, PosS},
    {254, Op::SpawnEffect198, PosS},
    {256, Op::SpawnEffect205, PosS},
    {257, Op::SpawnEffect205, PosS},
    {258, Op::SpawnEffect188, PosS},
    {259, Op::SpawnEffect189, PosSAngle},
    {260, Op::SpawnEffect191, PosSAngle},
    {261, Op::SpawnEffect233, PosSAngle},
    {262, Op::SpawnEffect235, PosS},
    {263, Op::SpawnEffect236, PosS},
    {264, Op::SpawnEffect264, Request},
    {279, Op::SpawnEffect279, PosS},
    {284, Op::SpawnEffect284, PosS},
    {287, Op::SpawnEffect287, Request},
    {288, Op::SpawnEffect288, PosS},
    {289, Op::SpawnEffect289, PosS},
    {290, Op::SpawnEffect290, Request},
    {291, Op::SpawnEffect291, Request},
    {294, Op::SpawnEffect290, Request},
    {303, Op::SpawnEffect203, PosS},
    {304, Op::SpawnEffect204, PosSValueAngle},
    {305, Op::SpawnEffect199, PosSValueAngle},
    {306, Op::SpawnEffect200, PosSValueAngle},
    {307, Op::SpawnEffect201, PosSValueAngle},
    {314, Op::SpawnEffect314, PosSDouble},
    {332, Op::SpawnEffect129, Request},
    {333, Op::SpawnEffect333, PosS},
    {334, Op::SpawnEffect46, PosS},
    {335, Op::SpawnEffect335, PosS},
    {339, Op::SpawnEffect57, PosS},
    {340, Op::SpawnEffect58, PosS},
    {355, Op::SpawnEffect39, PosS},
    {356, Op::SpawnEffect40, PosS},
    {360, Op::SpawnEffect29, PosS},
    {361, Op::SpawnEffect30, PosS},
    {362, Op::SpawnEffect31, PosS},
    {374, Op::SpawnEffect224, PosS},
    {375, Op::SpawnEffect210, Request},
    {376, Op::SpawnEffect159, PosS},
    {377, Op::SpawnEffect236, PosS},
    {380, Op::SpawnEffect56, PosS},
    {381, Op::SpawnEffect55, PosS},
    {382, Op::SpawnEffect98, Request},
    {383, Op::SpawnEffect264, Request},
    {384, Op::SpawnEffect104, Request},
    {387, Op::SpawnEffect387, PosS},
    {388, Op::SpawnEffect388, PosS},
    {390, Op::SpawnEffect390, PosSValue},
    {391, Op::SpawnEffect391, PosS},
    {393, Op::SpawnEffect393, PosSValue},
    {395, Op::SpawnEffect395, PosS},
    {401, Op::SpawnEffect401, PosS},
    {407, Op::SpawnEffect407, PosVariant},
    {408, Op::SpawnEffect407, PosVariant},
    {411, Op::SpawnEffect411, PosS},
    {415, Op::SpawnEffect415, PosS},
    {421, Op::SpawnEffect421, PosS},
    {423, Op::SpawnEffect423, PosS},
    {429, Op::SpawnEffect429, PosS},
    {431, Op::SpawnEffect430, PosS},
    {432, Op::SpawnEffect430b, PosS},
    {433, Op::SpawnEffect433, PosS},
    {438, Op::SpawnEffect438, PosS},
    {444, Op::SpawnEffect444, PosValueS},
    {446, Op::SpawnEffect446, PosS},
    {460, Op::SpawnEffect460, PosS},
    {465, Op::SpawnEffect465, PosS},
    {466, Op::SpawnEffect466, PosS},
    {467, Op::SpawnEffect467, PosS},
    {500, Op::SpawnEffect500, PosS},
    {501, Op::SpawnEffect501, PosS},
    {504, Op::SpawnEffect504, PosS},
    {510, Op::SpawnEffect489, PosS},
    {514, Op::SpawnEffect26, PosS},
    {523, Op::SpawnEffect523, PosS},
    {549, Op::SpawnEffect549, Pos},
    {554, Op::SpawnEffect554, PosAngle},
    {555, Op::SpawnEffect555, PosS},
    {570, Op::SpawnEffect570, PosSValue},
    {572, Op::SpawnEffect572, PosSValue},
    {573, Op::SpawnEffect573, PosSValue},
    {581, Op::SpawnEffect581, PosS},
    {588, Op::SpawnEffect588, Pos},
    {589, Op::SpawnEffect589, Pos},
    {590, Op::SpawnEffect590, PosS},
    {591, Op::SpawnEffect591, PosS},
    {595, Op::SpawnEffect595, Pos},
    {596, Op::SpawnEffect596, PosSValue},
    {604, Op::SpawnEffect604, PosAngle},
    {615, Op::SpawnEffect615, PosSValue},
    {619, Op::SpawnEffect24, PosSValue},
    {624, Op::SpawnEffect624, PosSValue},
    {633, Op::SpawnEffect633, PosS},
    {653, Op::SpawnEffect653, PosS},
    {663, Op::SpawnEffect663, PosS},
    {678, Op::SpawnEffect678, PosS},
    {680, Op::SpawnEffect680, PosS},
    {682, Op::SpawnEffect682, PosS},
    {683, Op::SpawnEffect683, PosS},
    {684, Op::SpawnEffect684, PosS},
    {688, Op::SpawnEffect688, PosS},
    {690, Op::SpawnEffect690, PosSVariant},
    {700, Op::SpawnEffect700, PosS},
    {701, Op::SpawnEffect701, PosSValueVariant},
    {711, Op::SpawnEffect711, PosS},
    {720, Op::SpawnEffect720, PosS},
    {722, Op::SpawnEffect722, PosSValueAngle},
    {724, Op::SpawnEffect724, Pos},
    {725, Op::SpawnEffect725, PosS},
    {726, Op::SpawnEffect726, PosS},
    {727, Op::SpawnEffect727, PosS},
    {728, Op::SpawnEffect728, PosS},
    {729, Op::SpawnEffect601, PosS},
    {730, Op::SpawnEffect730, Pos},
    {731, Op::SpawnEffect731, PosS},
};

// The single-call rows whose entry hands back what the call returns (some of those calls return null).
constexpr int32_t kReturningIds[] = {96,  98,  99,  104, 129, 130, 132, 134, 135, 136, 138, 141, 142,
                                     145, 146, 147, 149, 150, 151, 152, 153, 209, 210, 332, 711};

CEffect* CallByRecipe(RowContext& r) {
    const SEffectRequest& q = r.q;
    switch ((Recipe)r.row.aux) {
    case PosS:
        return r.Call(r.row.op, {r.P(), r.S()});
    case Request:
        return r.Call(r.row.op, {r.Q()});
    case PosSValue:
        return r.Call(r.row.op, {r.P(), r.S(), r.F(r.value)});
    case Pos:
        return r.Call(r.row.op, {r.P()});
    case PosSAngle:
        return r.Call(r.row.op, {r.P(), r.S(), r.F(r.angle)});
    case PosSValueAngle:
        return r.Call(r.row.op, {r.P(), r.S(), r.F(r.value), r.F(r.angle)});
    case PosSVariant:
        return r.Call(r.row.op, {r.P(), r.S(), r.I(q.variant)});
    case PosSValueVariant:
        return r.Call(r.row.op, {r.P(), r.S(), r.F(r.value), r.I(q.variant)});
    case PosVariant:
        return r.Call(r.row.op, {r.P(), r.I(q.variant)});
    case PosValueS:
        return r.Call(r.row.op, {r.P(), r.F(r.value), r.S()});
    case PosAngle:
        return r.Call(r.row.op, {r.P(), r.F(r.angle)});
    case PosSThird:
        return r.Call(r.row.op, {r.P(), r.F(r.s / 3)});
    case PosSDouble:
        return r.Call(r.row.op, {r.P(), r.S(2)});
    }
    return nullptr;
}

// A row whose call takes a flag as its one varying constant: aux is the flag.
RowEntry Flagged(RowBody body, int32_t flag) {
    return Entry(body, 0, flag);
}

} // namespace

void AddSimpleRows(RowTable& table) {
    for (const SingleCall& c : kSingleCallRows) {
        RowEntry& e = table[c.id - 1];
        e.body = &CallByRecipe;
        e.op = c.op;
        e.aux = c.recipe;
    }
    for (int32_t id : kReturningIds)
        table[id - 1].flags |= kRowReturns;

    // Constants in place of request fields.
    SetRows(table, {46, 530}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect46, {r.P(), r.F(3)});
            }));
    SetRows(table, {489}, Entry([](RowContext& r) { return r.Call(Op::SpawnEffect489, {r.P(), r.F(3)}); }));
    SetRows(table, {529}, Entry([](RowContext& r) { return r.Call(Op::SpawnEffect333, {r.P(), r.F(2)}); }));
    SetRows(table, {531}, Entry([](RowContext& r) { return r.Call(Op::SpawnEffect335, {r.P(), r.F(4)}); }));
    const RowBody by187 = [](RowContext& r) {
        return r.Call(Op::SpawnEffect187, {r.P(), r.S(), r.I(r.row.aux)});
    };
    SetRows(table, {187, 277}, Flagged(by187, 0));
    SetRows(table, {386}, Flagged(by187, 1));
    const RowBody by492 = [](RowContext& r) {
        return r.Call(Op::SpawnEffect492, {r.P(), r.S(), r.I(r.row.aux)});
    };
    SetRows(table, {492}, Flagged(by492, 0));
    SetRows(table, {566}, Flagged(by492, 1));
    const RowBody by543 = [](RowContext& r) {
        return r.Call(Op::SpawnEffect543, {r.P(), r.S(), r.I(r.row.aux)});
    };
    SetRows(table, {543}, Flagged(by543, 0));
    SetRows(table, {629}, Flagged(by543, 1));
    const RowBody by547 = [](RowContext& r) {
        return r.Call(Op::SpawnEffect547, {r.P(), r.S(), r.I(r.row.aux)});
    };
    SetRows(table, {547}, Flagged(by547, 0));
    SetRows(table, {630}, Flagged(by547, 1));
    const RowBody by544 = [](RowContext& r) { return r.Call(Op::SpawnEffect544, {r.P(), r.I(r.row.aux)}); };
    SetRows(table, {544}, Flagged(by544, 0));
    SetRows(table, {600}, Flagged(by544, 1));
    const RowBody by556 = [](RowContext& r) {
        return r.Call(Op::SpawnEffect556, {r.P(), r.F(r.angle), r.S(), r.I(r.row.aux)});
    };
    SetRows(table, {556}, Flagged(by556, 0));
    SetRows(table, {628}, Flagged(by556, 1));
    SetRows(table, {103}, Entry([](RowContext& r) { return r.Call(Op::SpawnEffect103, {r.Q(), r.I(0)}); }));
    table[103 - 1].flags |= kRowReturns;
    SetRows(table, {61}, Entry([](RowContext& r) { return r.Call(Op::SpawnEffect61, {r.P(), r.F(15)}); }));
    SetRows(table, {62}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect62, {r.P(), r.F(15), r.F(r.angle)});
            }));
    SetRows(table, {48}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect48,
                              {r.P(), r.F(0.6f), r.F(0.9f), r.F(0), r.F(1.0f), r.F(4.0f), r.D(0)});
            }));
    SetRows(table, {50}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect50, {r.P(), r.F(1.0f), r.D(0)});
            }));
    SetRows(table, {181}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect181, {r.P(), r.S(), r.I(0)});
            }));
    SetRows(table, {167}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect167, {r.P(), r.S(), r.F(r.value), r.D(0)});
            }));
    SetRows(table, {424}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect424, {r.P(), r.S(), r.I(3), r.I(1)});
            }));
    SetRows(table, {667}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect424, {r.P(), r.S(), r.I(2), r.I(0)});
            }));
    SetRows(table, {428}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect428, {r.P(), r.S(), r.I(1)});
            }));
    SetRows(table, {681}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect428, {r.P(), r.S(), r.I(2)});
            }));
    SetRows(table, {248, 268, 269, 270}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect201, {r.P(), r.S(), r.F(180), r.F(0)});
            }));
    SetRows(table, {252}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect144,
                              {r.P(), r.I(0), r.S(), r.F(162), r.F(0), r.F(1.0f), r.F(0), r.I(0), r.I(0)});
            }));
    SetRows(table, {434}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect144,
                              {r.P(), r.I(0), r.S(), r.F(180), r.F(0), r.F(3.0f), r.F(0), r.I(1), r.I(1)});
            }));
    SetRows(table, {308}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect308,
                              {r.P(), r.I(0), r.S(), r.F(r.value), r.F(r.angle), r.F(1.0f), r.F(0), r.I(0)});
            }));
    SetRows(table, {309}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect308, {r.P(), r.I(1), r.S(), r.F(r.value), r.F(r.angle),
                                                   r.F(1.4f), r.S(1.5f), r.I(0)});
            }));
    SetRows(table, {310}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect308,
                              {r.P(), r.I(1), r.S(), r.F(r.value), r.F(r.angle), r.F(3.0f), r.S(2), r.I(1)});
            }));
    SetRows(table, {51}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect51, {r.P(), r.I(3), r.F(1.6f), r.I(1)});
            }));
    SetRows(table, {53}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect53, {r.P(), r.I(3), r.F(2.0f), r.I(1)});
            }));
    // The storm's grid size comes from the request: (2n - 1)^2 cells, so n is capped.
    SetRows(table, {52}, Entry([](RowContext& r) {
                const int32_t n = CappedCount(r.q.id, std::trunc((double)r.value));
                return r.Call(Op::SpawnEffect51, {r.P(), r.I(n), r.S(), r.I(r.Value2On())});
            }));
    SetRows(table, {54}, Entry([](RowContext& r) {
                const int32_t n = CappedCount(r.q.id, std::trunc((double)r.value));
                return r.Call(Op::SpawnEffect53, {r.P(), r.I(n), r.S(), r.I(r.Value2On())});
            }));
    SetRows(
        table, {66}, Entry([](RowContext& r) {
            return r.Call(Op::SpawnEffect66, {r.P(), r.I(16), r.I(8), r.I(0), r.C(0xA06464C8), r.D(0.03)});
        }));
    SetRows(
        table, {389}, Entry([](RowContext& r) {
            return r.Call(Op::SpawnEffect66, {r.P(), r.I(24), r.I(8), r.I(1), r.C(0xA06464C8), r.D(0.03)});
        }));
    SetRows(table, {77}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect77, {r.P(), r.I(1), r.S(), r.D(0)});
            }));
    SetRows(table, {83}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect83, {r.P(), r.C(0xC8643296), r.S(), r.I(5)});
            }));
    SetRows(table, {312}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect83, {r.P(), r.C(0xC83232C8), r.S(2), r.I(5)});
            }));
    SetRows(table, {403}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect83, {r.P(), r.C(0xC8969632), r.S(), r.I(5)});
            }));
    // SpawnEffect177 with the row's colour in aux.
    const RowBody by177 = [](RowContext& r) {
        return r.Call(Op::SpawnEffect177, {r.P(), r.S(), r.C((uint32_t)r.row.aux)});
    };
    const struct {
        int id;
        uint32_t colour;
    } colours177[] = {{177, 0xC8FFFFFF}, {560, 0xC8FF4646}, {561, 0xC8DCDC28},
                      {562, 0xC8648CFF}, {563, 0xC8A028FF}, {564, 0xC8C8C8C8}};
    for (const auto& c : colours177)
        SetRows(table, {c.id}, Flagged(by177, (int32_t)c.colour));
    SetRows(table, {157}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect157, {r.P(), r.C(0xC8643296), r.S()});
            }));
    SetRows(table, {330}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect330, {r.P(), r.C(0xC8C83232), r.C(0xC8C83232), r.S()});
            }));
    SetRows(table, {336}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect336, {r.P(), r.I(5), r.S(), r.I(0)});
            }));
    SetRows(table, {337}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect336, {r.P(), r.I(9), r.S(), r.I(1)});
            }));
    SetRows(table, {669}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect669, {r.P(), r.I(5), r.S(), r.I(0)});
            }));
    SetRows(table, {670}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect669, {r.P(), r.I(5), r.S(), r.I(1)});
            }));
    SetRows(table, {535}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect535, {r.P(), r.F(r.angle), r.F(0.45f), r.F(4.5f)});
            }));
    SetRows(table, {536}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect535, {r.P(), r.F(r.angle), r.F(0.6f), r.F(5.5f)});
            }));
    SetRows(table, {537}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect535, {r.P(), r.F(r.angle), r.F(0.75f), r.F(6.5f)});
            }));
    SetRows(table, {541}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect541, {r.P(), r.F(-0.1f)});
            }));
    SetRows(table, {542}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect541, {r.P(), r.F(1.4f)});
            }));
    SetRows(table, {545}, Entry([](RowContext& r) {
                for (int k = 0; k < 2; ++k)
                    r.Call(Op::SpawnEffect409,
                           {r.P(), r.I(0), r.F(3), r.F(6), r.I(0), r.F(0.3f), r.D(-0.02 * k)});
                return (CEffect*)nullptr;
            }));
    SetRows(table, {448}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect448, {r.N("spear_n"), r.P(), r.T()});
            }));
    SetRows(table, {449}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect448, {r.N("sword_n"), r.P(), r.T()});
            }));
    const RowBody by406 = [](RowContext& r) {
        return r.Call(Op::SpawnEffect406, {r.I(r.ValueTrunc()), r.I(r.Value2Trunc()), r.S(),
                                           r.I(r.angle < 0 ? -1 : 1), r.I(r.row.aux)});
    };
    SetRows(table, {406}, Flagged(by406, 0));
    SetRows(table, {605}, Flagged(by406, 1));
    SetRows(table, {140}, Entry([](RowContext& r) {
                return r.Call(Op::SpawnEffect140,
                              {r.P(), r.C(0xA0F0F0F0), r.S(), r.Pt(D3DXVECTOR3(r.value, 0, 0)), r.D(0.4)});
            }));
}

} // namespace effectfactory
