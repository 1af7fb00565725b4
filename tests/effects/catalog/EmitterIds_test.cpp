// The effect ids of the emitters, fades, cut-ins, blows, combos, dust and marks through the factory with
// the real catalog: which catalog effects each makes, its sounds, and that every argument its entry passes
// is read.
#include "effects/catalog/ComboBurst.h"
#include "effects/catalog/CutIn.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/catalog/StatusMarks.h"
#include "effects/catalog/UpwardBlow.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <typeinfo>

namespace EmitterIds_test {

namespace {

using namespace catalogtest;

// The catalog effects in the table by class ("CUpper x2 CSmoke"), in table order; models, managers and
// sounds are left out.
std::string Made() {
    std::vector<std::string> names;
    for (CEffect* e : CEffectTable::Get().entries) {
        if (e == nullptr)
            continue;
        const char* name = dynamic_cast<efEffect::CUpper*>(e)         ? "CUpper"
                           : dynamic_cast<efEffect::CCombo*>(e)       ? "CCombo"
                           : dynamic_cast<efEffect::CSmoke*>(e)       ? "CSmoke"
                           : dynamic_cast<efEffect::CExplode*>(e)     ? "CExplode"
                           : dynamic_cast<efEffect::CConcentrate*>(e) ? "CConcentrate"
                           : dynamic_cast<efEffect::CSmokeBall*>(e)   ? "CSmokeBall"
                           : dynamic_cast<efEffect::CBatStatus*>(e)   ? "CBatStatus"
                           : dynamic_cast<efEffect::CMagicSquare*>(e) ? "CMagicSquare"
                           : dynamic_cast<efEffect::CSkill*>(e)       ? "CSkill"
                           : dynamic_cast<efEffect::CCutIn*>(e)       ? "CCutIn"
                                                                      : nullptr;
        if (name)
            names.push_back(name);
    }
    std::string out;
    for (size_t i = 0; i < names.size();) {
        size_t n = 1;
        while (i + n < names.size() && names[i + n] == names[i])
            ++n;
        out += (out.empty() ? "" : " ") + names[i] + (n > 1 ? " x" + std::to_string(n) : "");
        i += n;
    }
    return out;
}

TEST_F(CatalogTest, EmitterIdsMakeTheirEffects) {
    const struct {
        int id;
        float value;
        const char* made;
        const char* sounds; // null: not checked
    } cases[] = {
        {1, 0, "CExplode", nullptr},
        {3, 0, "CSmoke", ""},
        {6, 0, "CConcentrate x2", nullptr},
        {7, 0, "CCombo x2", "ef082 ef109"},
        {8, 0, "CCombo x2", "ef082 ef109"},
        {9, 0, "CMagicSquare x2", "ef805"},
        {10, 0, "CCombo x2", "ef082 ef109"},
        {41, 0, "CUpper", "ef064 ef109 ef802"},
        {42, 0, "CUpper", "ef064 ef109 ef802"},
        {43, 0, "CUpper", "ef064 ef109 ef802"},
        {45, 0, "CUpper", "ef064 ef109 ef802"},
        {85, 0, "CUpper", nullptr},
        {86, 0, "CUpper", nullptr},
        {140, 1, "CSmoke", nullptr},
        {148, 0, "CUpper", nullptr},
        {178, 0, "CCombo", nullptr},
        {331, 2, "CCombo", nullptr},
        {350, 0, "CUpper", nullptr},
        {350, 1, "", ""},
        {404, 0, "CUpper", nullptr},
        {458, 0, "CUpper x2 CSmoke x2", nullptr},
        {460, 0, "CUpper x6", "ef026 ef098"},
        {481, 0, "CSmoke x2 CExplode", "ef060 ef061"},
        {483, 0, "CSmoke x2 CExplode", "ef060 ef061 ef073 ef803"},
        {490, 0, "CSmoke x2 CExplode", nullptr},
        {493, 0, "CSmoke CBatStatus", "ef072 ef098"},
        {500, 0, "CSmoke CBatStatus", nullptr},
        {501, 0, "CSmoke CBatStatus", nullptr},
        {504, 0,
         "CSmoke CBatStatus CSmoke CBatStatus CSmoke CBatStatus CSmoke CBatStatus CSmoke CBatStatus CSmoke",
         nullptr},
        {511, 0, "CSkill", "ef802"},
        {512, 0, "CSkill", "ef107"},
        {513, 0, "CMagicSquare x2", "ef805"},
        {557, 0, "CCutIn", "ef720"},
        {558, 0, "CCutIn", "ef720"},
        {559, 0, "CCutIn", "ef720"},
        {580, 0, "CSmoke", nullptr},
        {584, 0, "CSmoke CBatStatus CSmoke CBatStatus", nullptr},
        {594, 0, "CSmokeBall", nullptr},
        {603, 0, "CUpper x2", nullptr},
        {658, 0, "CUpper", nullptr},
        {672, 12, "CCutIn", nullptr},
        {673, 0, "CCombo CUpper", nullptr},
        {720, 0, "CCombo x2", "ef082+0.7 ef109+0.7"},
        {727, 0, "CUpper x6", "ef026 ef098 sb022 sb023"},
    };
    effecttest::SoundRecorder sounds;
    for (const auto& c : cases) {
        CEffect::ClearAll();
        sounds.Clear();
        const size_t unread = TheEffectCatalog().UnreadCallCount();
        SEffectRequest q = Request(c.id, 3);
        q.SetValue(c.value);
        CreateEffect(q);
        EXPECT_EQ(Made(), c.made) << c.id;
        if (c.sounds) {
            EXPECT_EQ(sounds.Heard(), c.sounds) << c.id;
        }
        EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread) << c.id << ": an argument went unread";
    }
}

TEST_F(CatalogTest, CombosOfTheIdsTakeTheirColoursAndLayers) {
    CreateEffect(Request(7, 2));
    std::vector<efEffect::CCombo*> combos;
    for (CEffect* e : CEffectTable::Get().entries)
        if (auto* c = dynamic_cast<efEffect::CCombo*>(e))
            combos.push_back(c);
    ASSERT_EQ(combos.size(), 2u);
    EXPECT_EQ(combos[0]->colourA, 0x64C85050u);
    EXPECT_EQ(combos[0]->layer, 5);
    EXPECT_EQ(combos[0]->sound, 0);
    EXPECT_EQ(combos[1]->colourB, 0x78000000u);
    EXPECT_EQ(combos[1]->layer, 2);
    EXPECT_EQ(combos[1]->sound, 1);
}

} // namespace

} // namespace EmitterIds_test
