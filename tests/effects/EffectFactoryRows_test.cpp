// The factory's rows of one call and of the constant families against a recording catalog: every id's
// calls and arguments, and the readings of the request fields at their edges.
#include "effects/EffectRequest.h"
#include "effects/catalog/EffectCatalog.h"
#include "tests/support/effects/EffectFixture.h"
#include "tests/support/effects/RecordingCatalog.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace EffectFactoryRows_test {

namespace {

using effecttest::EffectRowsTest;
using effecttest::IdCall;
using effecttest::RecordingCatalog;

// ---- rows of one call ----

// The argument groups: for each group, "id:Spawner" of every id that calls with those arguments.
const struct {
    const char* args;
    const char* ids;
} kGroups[] = {
    {"P, 1.5",
     "3:SpawnEffect3 12:SpawnEffect12 161:SpawnEffect12 17:SpawnEffect17 27:SpawnEffect27 28:SpawnEffect28 "
     "29:SpawnEffect29 360:SpawnEffect29 30:SpawnEffect30 361:SpawnEffect30 31:SpawnEffect31 "
     "362:SpawnEffect31 32:SpawnEffect32 33:SpawnEffect32 39:SpawnEffect39 355:SpawnEffect39 "
     "40:SpawnEffect40 356:SpawnEffect40 41:SpawnEffect41 42:SpawnEffect42 45:SpawnEffect45 "
     "148:SpawnEffect45 55:SpawnEffect55 381:SpawnEffect55 56:SpawnEffect56 380:SpawnEffect56 "
     "57:SpawnEffect57 339:SpawnEffect57 58:SpawnEffect58 340:SpawnEffect58 80:SpawnEffect80 "
     "87:SpawnEffect87 93:SpawnEffect93 159:SpawnEffect159 243:SpawnEffect159 376:SpawnEffect159 "
     "160:SpawnEffect160 162:SpawnEffect162 163:SpawnEffect18 173:SpawnEffect173 174:SpawnEffect174 "
     "180:SpawnEffect180 182:SpawnEffect182 240:SpawnEffect182 183:SpawnEffect61 186:SpawnEffect186 "
     "188:SpawnEffect188 258:SpawnEffect188 202:SpawnEffect202 203:SpawnEffect203 250:SpawnEffect203 "
     "303:SpawnEffect203 205:SpawnEffect205 256:SpawnEffect205 257:SpawnEffect205 207:SpawnEffect207 "
     "224:SpawnEffect224 374:SpawnEffect224 235:SpawnEffect235 247:SpawnEffect235 262:SpawnEffect235 "
     "236:SpawnEffect236 263:SpawnEffect236 377:SpawnEffect236 241:SpawnEffect241 253:SpawnEffect198 "
     "254:SpawnEffect198 279:SpawnEffect279 284:SpawnEffect284 288:SpawnEffect288 289:SpawnEffect289 "
     "333:SpawnEffect333 334:SpawnEffect46 335:SpawnEffect335 387:SpawnEffect387 388:SpawnEffect388 "
     "391:SpawnEffect391 395:SpawnEffect395 401:SpawnEffect401 411:SpawnEffect411 415:SpawnEffect415 "
     "421:SpawnEffect421 423:SpawnEffect423 429:SpawnEffect429 431:SpawnEffect430 432:SpawnEffect430b "
     "433:SpawnEffect433 438:SpawnEffect438 446:SpawnEffect446 460:SpawnEffect460 465:SpawnEffect465 "
     "466:SpawnEffect466 467:SpawnEffect467 500:SpawnEffect500 501:SpawnEffect501 504:SpawnEffect504 "
     "510:SpawnEffect489 514:SpawnEffect26 523:SpawnEffect523 555:SpawnEffect555 581:SpawnEffect581 "
     "590:SpawnEffect590 591:SpawnEffect591 633:SpawnEffect633 653:SpawnEffect653 663:SpawnEffect663 "
     "678:SpawnEffect678 680:SpawnEffect680 682:SpawnEffect682 683:SpawnEffect683 684:SpawnEffect684 "
     "688:SpawnEffect688 700:SpawnEffect700 711:SpawnEffect711 720:SpawnEffect720 725:SpawnEffect725 "
     "726:SpawnEffect726 727:SpawnEffect727 728:SpawnEffect728 729:SpawnEffect601 731:SpawnEffect731"},
    {"R", "96:SpawnEffect96 142:SpawnEffect96 98:SpawnEffect98 99:SpawnEffect99 145:SpawnEffect99 "
          "104:SpawnEffect104 129:SpawnEffect129 332:SpawnEffect129 130:SpawnEffect130 150:SpawnEffect130 "
          "132:SpawnEffect132 134:SpawnEffect134 135:SpawnEffect135 152:SpawnEffect135 136:SpawnEffect136 "
          "153:SpawnEffect136 138:SpawnEffect138 141:SpawnEffect141 146:SpawnEffect146 147:SpawnEffect146 "
          "149:SpawnEffect149 151:SpawnEffect151 155:SpawnEffect155 209:SpawnEffect209 210:SpawnEffect210 "
          "244:SpawnEffect210 375:SpawnEffect210 264:SpawnEffect264 383:SpawnEffect264 287:SpawnEffect287 "
          "290:SpawnEffect290 294:SpawnEffect290 291:SpawnEffect291 382:SpawnEffect98 384:SpawnEffect104"},
    {"P, 1.5, 2.5",
     "13:SpawnEffect13 14:SpawnEffect14 15:SpawnEffect15 16:SpawnEffect16 20:SpawnEffect20 23:SpawnEffect23 "
     "24:SpawnEffect24 619:SpawnEffect24 166:SpawnEffect166 169:SpawnEffect169 170:SpawnEffect170 "
     "390:SpawnEffect390 393:SpawnEffect393 570:SpawnEffect570 572:SpawnEffect572 573:SpawnEffect573 "
     "596:SpawnEffect596 615:SpawnEffect615 624:SpawnEffect624"},
    {"P", "4:SpawnEffect4 88:SpawnEffect88 549:SpawnEffect549 588:SpawnEffect588 589:SpawnEffect589 "
          "595:SpawnEffect595 724:SpawnEffect724 730:SpawnEffect730"},
    {"P, 1.5, 0.25",
     "189:SpawnEffect189 231:SpawnEffect189 259:SpawnEffect189 191:SpawnEffect191 232:SpawnEffect191 "
     "260:SpawnEffect191 192:SpawnEffect62 206:SpawnEffect206 233:SpawnEffect233 261:SpawnEffect233"},
    {"P, 1.5, 2.5, 0.25",
     "199:SpawnEffect199 305:SpawnEffect199 200:SpawnEffect200 306:SpawnEffect200 201:SpawnEffect201 "
     "307:SpawnEffect201 204:SpawnEffect204 251:SpawnEffect204 304:SpawnEffect204 722:SpawnEffect722"},
    {"P, 1.5, 7", "5:SpawnEffect5 128:SpawnEffect128 690:SpawnEffect690"},
    {"P, 1.5, 2.5, 7", "701:SpawnEffect701"},
    {"P, 7", "407:SpawnEffect407 408:SpawnEffect407"},
    {"P, 2.5, 1.5", "444:SpawnEffect444"},
    {"P, 0.25", "554:SpawnEffect554 604:SpawnEffect604"},
    {"P, 0.5", "26:SpawnEffect26"},
    {"P, 3", "314:SpawnEffect314"},
};

TEST_F(EffectRowsTest, SingleCallRowsCallTheirSpawnerWithTheirGroupsArguments) {
    size_t checked = 0;
    for (const auto& group : kGroups) {
        std::istringstream ids(group.ids);
        std::string item;
        while (ids >> item) {
            const int id = std::stoi(item.substr(0, item.find(':')));
            const std::string spawner = item.substr(item.find(':') + 1);
            EXPECT_EQ(CallsOf(id), spawner + "(" + group.args + ")") << id;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 214u);
}

TEST_F(EffectRowsTest, RowsWithConstantsPassThemInPlaceOfRequestFields) {
    const IdCall cases[] = {
        {46, "SpawnEffect46(P, 3)"},
        {530, "SpawnEffect46(P, 3)"},
        {489, "SpawnEffect489(P, 3)"},
        {529, "SpawnEffect333(P, 2)"},
        {531, "SpawnEffect335(P, 4)"},
        {187, "SpawnEffect187(P, 1.5, 0)"},
        {277, "SpawnEffect187(P, 1.5, 0)"},
        {386, "SpawnEffect187(P, 1.5, 1)"},
        {492, "SpawnEffect492(P, 1.5, 0)"},
        {566, "SpawnEffect492(P, 1.5, 1)"},
        {543, "SpawnEffect543(P, 1.5, 0)"},
        {629, "SpawnEffect543(P, 1.5, 1)"},
        {547, "SpawnEffect547(P, 1.5, 0)"},
        {630, "SpawnEffect547(P, 1.5, 1)"},
        {544, "SpawnEffect544(P, 0)"},
        {600, "SpawnEffect544(P, 1)"},
        {556, "SpawnEffect556(P, 0.25, 1.5, 0)"},
        {628, "SpawnEffect556(P, 0.25, 1.5, 1)"},
        {103, "SpawnEffect103(R, 0)"},
        {61, "SpawnEffect61(P, 15)"},
        {62, "SpawnEffect62(P, 15, 0.25)"},
        {48, "SpawnEffect48(P, 0.6, 0.9, 0, 1, 4, 0)"},
        {50, "SpawnEffect50(P, 1, 0)"},
        {181, "SpawnEffect181(P, 1.5, 0)"},
        {167, "SpawnEffect167(P, 1.5, 2.5, 0)"},
        {424, "SpawnEffect424(P, 1.5, 3, 1)"},
        {667, "SpawnEffect424(P, 1.5, 2, 0)"},
        {428, "SpawnEffect428(P, 1.5, 1)"},
        {681, "SpawnEffect428(P, 1.5, 2)"},
        {248, "SpawnEffect201(P, 1.5, 180, 0)"},
        {270, "SpawnEffect201(P, 1.5, 180, 0)"},
        {252, "SpawnEffect144(P, 0, 1.5, 162, 0, 1, 0, 0, 0)"},
        {434, "SpawnEffect144(P, 0, 1.5, 180, 0, 3, 0, 1, 1)"},
        {308, "SpawnEffect308(P, 0, 1.5, 2.5, 0.25, 1, 0, 0)"},
        {309, "SpawnEffect308(P, 1, 1.5, 2.5, 0.25, 1.4, 2.25, 0)"},
        {310, "SpawnEffect308(P, 1, 1.5, 2.5, 0.25, 3, 3, 1)"},
        {51, "SpawnEffect51(P, 3, 1.6, 1)"},
        {53, "SpawnEffect53(P, 3, 2, 1)"},
        {52, "SpawnEffect51(P, 2, 1.5, 0)"},
        {54, "SpawnEffect53(P, 2, 1.5, 0)"},
        {66, "SpawnEffect66(P, 16, 8, 0, 0xA06464C8, 0.03)"},
        {389, "SpawnEffect66(P, 24, 8, 1, 0xA06464C8, 0.03)"},
        {77, "SpawnEffect77(P, 1, 1.5, 0)"},
        {83, "SpawnEffect83(P, 0xC8643296, 1.5, 5)"},
        {312, "SpawnEffect83(P, 0xC83232C8, 3, 5)"},
        {403, "SpawnEffect83(P, 0xC8969632, 1.5, 5)"},
        {177, "SpawnEffect177(P, 1.5, 0xC8FFFFFF)"},
        {560, "SpawnEffect177(P, 1.5, 0xC8FF4646)"},
        {561, "SpawnEffect177(P, 1.5, 0xC8DCDC28)"},
        {562, "SpawnEffect177(P, 1.5, 0xC8648CFF)"},
        {563, "SpawnEffect177(P, 1.5, 0xC8A028FF)"},
        {564, "SpawnEffect177(P, 1.5, 0xC8C8C8C8)"},
        {157, "SpawnEffect157(P, 0xC8643296, 1.5)"},
        {330, "SpawnEffect330(P, 0xC8C83232, 0xC8C83232, 1.5)"},
        {336, "SpawnEffect336(P, 5, 1.5, 0)"},
        {337, "SpawnEffect336(P, 9, 1.5, 1)"},
        {669, "SpawnEffect669(P, 5, 1.5, 0)"},
        {670, "SpawnEffect669(P, 5, 1.5, 1)"},
        {535, "SpawnEffect535(P, 0.25, 0.45, 4.5)"},
        {536, "SpawnEffect535(P, 0.25, 0.6, 5.5)"},
        {537, "SpawnEffect535(P, 0.25, 0.75, 6.5)"},
        {541, "SpawnEffect541(P, -0.1)"},
        {542, "SpawnEffect541(P, 1.4)"},
        {545, "SpawnEffect409(P, 0, 3, 6, 0, 0.3, 0); SpawnEffect409(P, 0, 3, 6, 0, 0.3, -0.02)"},
        {448, "SpawnEffect448(\"spear_n\", P, T)"},
        {449, "SpawnEffect448(\"sword_n\", P, T)"},
        {406, "SpawnEffect406(2, 0, 1.5, 1, 0)"},
        {605, "SpawnEffect406(2, 0, 1.5, 1, 1)"},
        {140, "SpawnEffect140(P, 0xA0F0F0F0, 1.5, (2.5, 0, 0), 0.4)"},
    };
    for (const IdCall& c : cases)
        EXPECT_EQ(CallsOf(c.id), c.calls) << c.id;
}

TEST_F(EffectRowsTest, ProjectileAndBeamRowsPassThePositionTheTargetAndTheFlightTime) {
    const IdCall cases[] = {
        {69, "SpawnEffect69(P, T, 2.5, 1.5, 0)"},
        {70, "SpawnEffect70(P, T, 2.5, 1.5, 0)"},
        {71, "SpawnEffect71(P, T, 2.5, 1.5, 0)"},
        {237, "SpawnEffect69(P, T, 2.5, 1.5, 0)"},
        {327, "SpawnEffect69(P, T, 2.5, 1.5, 0)"},
        {238, "SpawnEffect70(P, T, 2.5, 1.5, 0)"},
        {329, "SpawnEffect71(P, T, 2.5, 1.5, 0)"},
        {274, "SpawnEffect69(P, T, 2.5, 1.5, 1)"},
        {275, "SpawnEffect70(P, T, 2.5, 1.5, 1)"},
        {276, "SpawnEffect71(P, T, 2.5, 1.5, 1)"},
        {74, "SpawnEffect74(P, T, 2.5, 0, 1.5)"},
        {324, "SpawnEffect74(P, T, 2.5, 0, 1.5)"},
        {75, "SpawnEffect75(P, T, 2.5, 0, 1.5)"},
        {245, "SpawnEffect75(P, T, 2.5, 0, 1.5)"},
        {76, "SpawnEffect76(P, T, 2.5, 0, 1.5, 0)"},
        {379, "SpawnEffect76(P, T, 2.5, 0, 1.5, 0)"},
        {617, "SpawnEffect76(P, T, 2.5, 0, 1.5, 1)"},
        {627, "SpawnEffect627(P, T, 2.5, 1.5, 1)"},
        {63, "SpawnEffect63(P, T, 2.5, 1.5, 1, 0)"},
        {68, "SpawnEffect68(P, T, 1.5, 2.5)"},
        {78, "SpawnEffect78(P, T, 2.5)"},
        {79, "SpawnEffect79(P, T, 2.5)"},
        {400, "SpawnEffect400(P, T, 2.5, 1.5, 7)"},
        {462, "SpawnEffect462(P, T, 2.5, 1.5, 7)"},
        {674, "SpawnEffect674(P, T, 2.5, 1.5, 7)"},
        {72, "SpawnEffect72(P, T, 1.5)"},
        {316, "SpawnEffect72(P, T, 0.5)"},
        {315, "SpawnEffect315(P, T, 0.5)"},
        {81, "SpawnEffect81(P, T, 1.5, 0)"},
        {311, "SpawnEffect81(P, T, 0.5, 0)"},
        {82, "SpawnEffect82(P, T, 1.5, 0)"},
        {313, "SpawnEffect82(P, T, 0.5, 0)"},
        {567, "SpawnEffect567(P, T, 1.5, 0)"},
        {439, "SpawnEffect439(P, T, 1.5)"},
        {440, "SpawnEffect440(P, T, 1.5)"},
        {228, "SpawnEffect228(P, 2, 1.5, 0)"},
        {246, "SpawnEffect229(P, 2, 1.5, 0)"},
        {378, "SpawnEffect230(P, 2, 1.5, 0)"},
    };
    for (const IdCall& c : cases)
        EXPECT_EQ(CallsOf(c.id), c.calls) << c.id;

    // value2 as an arc height and as an on/off flag; a size of 0 takes the row's default.
    SEffectRequest q = Request(69);
    q.SetValue2(0.5f);
    EXPECT_EQ(CallsOf(q), "SpawnEffect69(P, T, 2.5, 1.5, 1)");
    q.id = 74;
    EXPECT_EQ(CallsOf(q), "SpawnEffect74(P, T, 2.5, 0.5, 1.5)");
    q.id = 229;
    EXPECT_EQ(CallsOf(q), "SpawnEffect229(P, 2, 1.5, 0.5)");
    q = Request(63);
    q.scale.x = 0;
    EXPECT_EQ(CallsOf(q), "SpawnEffect63(P, T, 2.5, 5, 1, 0)");
    q.id = 674;
    EXPECT_EQ(CallsOf(q), "SpawnEffect674(P, T, 2.5, 3, 7)");
}

TEST_F(EffectRowsTest, ElementExplosionAndSmokeRowsPassTheirTablesConstants) {
    const struct {
        int element, ids[3];
    } elements[] = {{1, {638, 639, 640}}, {2, {612, 613, 614}}, {3, {650, 651, 652}},
                    {4, {644, 645, 646}}, {6, {647, 648, 649}}, {7, {641, 642, 643}}};
    for (const auto& e : elements)
        for (int level = 1; level <= 3; ++level)
            EXPECT_EQ(CallsOf(e.ids[level - 1]), "SpawnEffect612(P, 1.5, " + std::to_string(e.element) +
                                                     ", " + std::to_string(level) + ")");
    const IdCall cases[] = {
        {481, "SpawnEffect481(P, 0xC8C85032, 4)"},
        {487, "SpawnEffect481(P, 0xC8C85032, 4)"},
        {482, "SpawnEffect481(P, 0xC8C85032, 8)"},
        {483, "SpawnEffect481(P, 0xC8C85032, 13)"},
        {484, "SpawnEffect481(P, 0xC8643296, 4)"},
        {485, "SpawnEffect481(P, 0xC8643296, 8)"},
        {486, "SpawnEffect481(P, 0xC8643296, 13)"},
        {490, "SpawnEffect481(P, 0xC8969632, 3.5)"},
        {491, "SpawnEffect481(P, 0xC8969632, 6)"},
        {500, "SpawnEffect500(P, 1.5)"},
        {501, "SpawnEffect501(P, 1.5)"},
        {504, "SpawnEffect504(P, 1.5)"},
    };
    for (const IdCall& c : cases)
        EXPECT_EQ(CallsOf(c.id), c.calls) << c.id;
    const struct {
        int id;
        const char *smoke, *glow;
    } smokes[] = {{493, "0xA032C832", "0x7832C832"}, {494, "0xA0C86496", "0x78C86496"},
                  {495, "0xA0C86432", "0x78C86432"}, {496, "0x78FFFFFF", "0x5AFFFFFF"},
                  {497, "0xA0643296", "0x78643296"}, {498, "0xA0505050", "0x78505050"},
                  {499, "0xA0C83232", "0x78C83232"}, {502, "0xA0C85032", "0x78C85032"},
                  {503, "0xA03232C8", "0x783232C8"}};
    for (const auto& s : smokes)
        EXPECT_EQ(CallsOf(s.id),
                  std::string("SpawnEffect493(P, ") + s.smoke + ", 0.5, 1.5, " + s.glow + ", 5)")
            << s.id;
}

TEST_F(EffectRowsTest, ConstructorFamiliesPassTheirColoursKindsAndSizes) {
    const IdCall cases[] = {
        {89, "efEffect::CHealing(P, 1.5, 2.5, 0.9, 0xC86464C8, 0); efEffect::CCureBadStatus(P, 1.5, "
             "0x78FFFFFF, 1)"},
        {21, "efEffect::CHealing(P, 1.5, 2.5, 1, 0xC86464C8, 4)"},
        {22, "efEffect::CHealing(P, 1.5, 2.5, 1, 0xC86464C8, 6, 5.4)"},
        {91, "efEffect::CHealing(P, 1.5, 2.5, 0.9, 0xC8C86496, 0)"},
        {515, "efEffect::CHealing(P, 1.5, 3, 0.9, 0xC8969632, 0)"},
        {517, "efEffect::CHealing(P, 1.5, 3, 1, 0xC8969632, 6, 5.4)"},
        {519, "efEffect::CHealing(P, 1.5, 3, 1, 0xC86464C8, 4)"},
        {521, "efEffect::CHealing(P, 1.5, 3, 0.9, 0xC8643296, 0)"},
        {522, "efEffect::CHealing(P, 1.5, 3, 1, 0xC8643296, 4)"},
        {526, "efEffect::CHealing(P, 1.5, 3, 1, 0xC8C83296, 6, 5.4)"},
        {620, "efEffect::CHealing(P, 1.5, 2.5, 1, 0xC8A050F0, 4)"},
        {696, "efEffect::CHealing(P, 1.5, 2.5, 0.9, 0xC850C810, 0)"},
        {698, "efEffect::CHealing(P, 1.5, 2.5, 1, 0xC850C810, 6, 5.4)"},
        {43, "efEffect::CUpper(P, 0xC8643296, 1.5, 1, 1, 5)"},
        {44, "efEffect::CUpper(P, 0xC83232C8, 1.5, 1, 1, 5)"},
        {85, "efEffect::CUpper(P, 0xC8000000, 1.5, 1, 1, 5)"},
        {86, "efEffect::CUpper(P, 0xC8000000, 1.5, 1, 1, 2)"},
        {658, "efEffect::CUpper(P, 0xC832C832, 1.5, 1, 1, 5)"},
        {659, "efEffect::CUpper(P, 0xC8C83232, 1.5, 1, 1, 2)"},
        {350, ""}, // with a value: nothing
        {354, ""},
        {366, "efEffect::CCureBadStatus(P, 1.5, 0xA032C832, 1)"},
        {371, "efEffect::CCureBadStatus(P, 1.5, 0x78FFFFFF, 1)"},
        {637, "efEffect::CCureBadStatus(P, 1.5, 0xA0C83232, 1)"},
        {38, "efEffect::CDowner(P, 3, 2.5, 0xC8969632)"},
        {359, "efEffect::CDowner(P, 3, 2.5, 0xC83232C8)"},
        {469, "efEffect::CTrap(P, 1.5, 0xB4F01414, 0, 0, 0)"},
        {473, "efEffect::CTrap(P, 1.5, 0xF02828FF, 1, 0, 0)"},
        {479, "efEffect::CTrap(P, 1.5, 0x64FFFFFF, 0, 1, 0)"},
        {480, "efEffect::CTrap(P, 1.5, 0xAA3CC8F0, 1, 0, 1)"},
        {598, "efEffect::CSquareTrap(P, 1.5, 0xC832C832)"},
        {599, "efEffect::CSquareTrap(P, 1.5, 0xC83232C8)"},
        {213, "efEffect::CPointCure((1, 3.5, 3), 1.5, 0xC8C86496, 0, 1)"},
        {214, "efEffect::CPointCure((1, 3.5, 3), 1.5, 0xC8C85032, 1, 1)"},
        {692, "efEffect::CPointCure(P, 1.5, 0xC864FA14, 1, 1.2)"},
        {694, "efEffect::CPointCure(P, 1.5, 0xFFFF6446, 0, 1)"},
        {318, "efEffect::CHeal(P, 1, 1.5, 0xC828C828, 0, 0)"},
        {319, "efEffect::CHeal(P, 1, 1.5, 0xC85014F0, 0, 0)"},
        {348, "efEffect::CHeal(P, 1, 1.5, 0xC85050F0, 2, 1)"},
        {349, "efEffect::CHeal(P, 1, 1.5, 0xC89664F0, 2, 1)"},
        {25, "efEffect::CRevival(P, 1.5, 2, 1.5, 1)"},
        {317, "efEffect::CRevival(P, 1.5, 2, 0, 0)"},
        {416, "efEffect::CRevival(P, 1.5, 3, 0, 1)"},
        {417, "efEffect::CRevival(P, 1.5, 4, 2, 1)"},
        {418, "efEffect::CRevival(P, 1.5, 8, 3, 1)"},
        {345, "efEffect::CDarkMagic(P, 3.75, 0, 0, 0, 1)"},
        {346, "efEffect::CDarkMagic(P, 3.75, 1, 16, 0, 1)"},
        {459, "efEffect::CDarkMagic(P, 3.75, 1, 16, 0, 1)"},
        {347, "efEffect::CDarkMagic(P, 3.75, 1, 20, 1, 1)"},
        {419, "efEffect::CWorldEnd(P, 1.5, 0x00A0D2F0, 0x00FFFFFF)"},
        {420, "efEffect::CWorldEnd(P, 1.5, 0x00141450, 0x00000000)"},
        {702, "efEffect::CPopup(P, 10)"},
        {703, "efEffect::CPopup(P, 11)"},
        {557, "efEffect::CCutIn(10, -1, 0, 1, (0, 0, 0), (1, 1, 0), 0, 0)"},
        {558, "efEffect::CCutIn(20, -1, 0, 1, (0, 0, 0), (1, 1, 0), 0, 0)"},
        {716, "efEffect::CSakura(\"sakura\", (1, 5, 3), 0xD2FFFFFF, 15, 120, 2, 2, 1, 2.5, 0, 0.75)"},
        {717, "efEffect::CSakura(\"maple\", (1, 5, 3), 0xE1FFFFFF, 15, 120, 2, 2, 1, 2.5, 0, 1.2)"},
        {718, "efEffect::CSakura(\"ginkgo\", (1, 5, 3), 0xE1FFFFFF, 15, 120, 2, 2, 1, 2.5, 0, 1.05)"},
        {719, "efEffect::CSakura(\"plume\", (1, 5, 3), 0xD2FFFFFF, 15, 120, 2, 2, 1, 2.5, 0, 1.2)"},
    };
    for (const IdCall& c : cases)
        EXPECT_EQ(CallsOf(c.id), c.calls) << c.id;

    // Readings of other request fields.
    EXPECT_EQ(CallsOf(Request(350, 0)), "efEffect::CUpper(P, 0xC8C83232, 1.5, 1, 1, 5)");
    EXPECT_EQ(CallsOf(Request(354, 0)), "efEffect::CUpper(P, 0xC83232C8, 1.5, 1, 1, 5)");
    EXPECT_EQ(CallsOf(Request(352, 1.0f)), "");
    EXPECT_EQ(CallsOf(Request(716, 0)),
              "efEffect::CSakura(\"sakura\", (1, 5, 3), 0xD2FFFFFF, 15, 120, 2, 2, 1, 2, 0, 0.75)");
    EXPECT_EQ(CallsOf(Request(716, 5.5f)),
              "efEffect::CSakura(\"sakura\", (1, 5, 3), 0xD2FFFFFF, 15, 120, 2, 2, 1, 5.5, 0, 0.75)");
    SEffectRequest q = Request(348);
    q.SetValue2(1.5f);
    EXPECT_EQ(CallsOf(q), "efEffect::CHeal(P, 1.5, 1.5, 0xC85050F0, 2, 1)");
    q = Request(706);
    q.SetValue(int32_t{123});
    EXPECT_EQ(CallsOf(q), "efEffect::CPopup(P, 123, 0, 0)");
    q.id = 709;
    q.SetValue2(int32_t{1});
    EXPECT_EQ(CallsOf(q), "efEffect::CPopup(P, 123, 3, 1)");
    q = Request(559);
    q.SetValue(int32_t{42});
    EXPECT_EQ(CallsOf(q), "efEffect::CCutIn(42, -1, 0, 1, (0, 0, 0), (1, 1, 0), 0, 0)");
}

TEST_F(EffectRowsTest, RequestFieldReadingsAtTheirEdges) {
    // Kind = value truncated; any bit of value2 sets the flag (here a negative zero).
    SEffectRequest q = Request(52, 2.7f);
    EXPECT_EQ(CallsOf(q), "SpawnEffect51(P, 2, 1.5, 0)");
    q.value2 = 0x80000000u;
    EXPECT_EQ(CallsOf(q), "SpawnEffect51(P, 2, 1.5, 1)");
    q.id = 54;
    q.value2 = 1;
    EXPECT_EQ(CallsOf(q), "SpawnEffect53(P, 2, 1.5, 1)");
    // Colour selectors outside their tables take the default.
    for (int variant : {0, 9, -3}) {
        q = Request(6);
        q.variant = variant;
        CallsOf(q);
        ASSERT_FALSE(catalog.calls.empty());
        EXPECT_NE(catalog.calls[0].find("0x64FFFFFF"), std::string::npos) << variant;
    }
    q = Request(6);
    q.variant = 3;
    CallsOf(q);
    EXPECT_NE(catalog.calls[0].find("0x5064FA14"), std::string::npos);
    q = Request(673);
    q.variant = 2;
    EXPECT_EQ(
        CallsOf(q),
        "efEffect::CCombo(P, 1.5, 0x6432C832, 0x78145014); efEffect::CUpper(P, 0xC832C832, 1.5, 0.5, 1, 5); "
        "efEffect::CEffectEnchant(P, 1.5, 0x6432C832)");
    q.variant = 1;
    CallsOf(q);
    EXPECT_EQ(catalog.calls[0], "efEffect::CCombo(P, 1.5, 0x64C86432, 0x78C83232)") << "alpha halved";
    EXPECT_EQ(CallsOf(Request(331, 4)), "efEffect::CCombo(P, 1.5, 0x64969632, 0x78502814)");
    EXPECT_EQ(CallsOf(Request(331, 8)), "efEffect::CCombo(P, 1.5, 0x646464C8, 0x786464C8)");
    q = Request(461);
    q.variant = 0;
    EXPECT_EQ(CallsOf(q), "SpawnSparkBurstScaled(P, 0xC8C86432, 1.5); SpawnHitBurst(P, 1.5); "
                          "SpawnHitStreakFan(P, 0xF0C83232, 1.5)");
    q = Request(511);
    EXPECT_EQ(CallsOf(q), "efEffect::CSkill(P, 3, 0xC86464C8, 1.2, 12)") << "variant 7 as 2";
    q = Request(606);
    q.variant = 8;
    EXPECT_EQ(CallsOf(q), "SpawnEffect606(P, 1.5, 8)");
    EXPECT_EQ(CallsOf(Request(295, 3)), "GetHitColor(3); GetHitShadeColor(3); GetHitGlowColor(3); "
                                        "SpawnEffect295d(P, 0xC832C832, 1.5, 0x0032C832, 0x00145014); "
                                        "SpawnHitStreaksDelayed(P, 0xC832C832, 1.5, 12, 1, 0, 1)");
    // Values that are not finite truncate to 0.
    q = Request(406, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(CallsOf(q), "SpawnEffect406(0, 0, 1.5, 1, 0)");
}

} // namespace

} // namespace EffectFactoryRows_test
