// The catalog tests' set-up: the effect fixture on the fake device (whose textures never load: a watch on
// the catalog's hand-over remembers each piece's texture name and refuses chosen pieces), the program-wide
// draws seeded, the real catalog installed behind the factory, a stepper for the update pass, a lister of
// the live effects of a class and of the billboards the managers hold, and the effect sound recorder.
#pragma once

#include "app/D3DTexture.h"
#include "effects/Billboard.h"
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/VertexMgr.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"
#include "tests/support/effects/EffectFixture.h"
#include "tests/support/effects/RecordingCatalog.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace catalogtest {

// The live effects of class T in the effect table, in table order.
template <class T> std::vector<T*> Live() {
    std::vector<T*> out;
    for (CEffect* e : CEffectTable::Get().entries)
        if (auto* t = dynamic_cast<T*>(e))
            out.push_back(t);
    return out;
}

// Fixed words for the program-wide generator, so that a test's draws repeat.
inline void SeedDraws(uint32_t seed = 0) {
    quillon::Xorshift::global_state = {123456789u ^ seed, 362436069u, 521288629u, 88675123u};
}

// Watches every piece a spawner hands over: remembers its texture name and refuses the pieces whose number
// (counted from 0 since the last Refuse) is listed.
class PieceWatch {
  public:
    static void Arm() {
        State() = {};
        catalogkit::SetPieceGate(&Gate);
    }
    static void Disarm() { catalogkit::SetPieceGate(nullptr); }
    static void Refuse(std::vector<int> refused) {
        State().refused = std::move(refused);
        State().seen = 0;
    }
    static int Offered() { return State().seen; }
    static std::string NameOf(const CBillboard* b) {
        auto it = State().names.find(b);
        return it == State().names.end() ? "" : it->second;
    }

  private:
    struct Watch {
        std::map<const CBillboard*, std::string> names;
        std::vector<int> refused;
        int seen = 0;
    };
    static Watch& State() {
        static Watch watch;
        return watch;
    }
    static bool Gate(const CBillboard* piece, const WCHAR* texture) {
        Watch& w = State();
        const int n = w.seen++;
        for (int r : w.refused)
            if (r == n)
                return false;
        std::string name;
        for (const WCHAR* c = texture; c && *c; ++c)
            name.push_back((char)*c);
        w.names[piece] = name;
        return true;
    }
};

// The texture name a piece was handed over with ("" for pieces no spawner made).
inline std::string TextureName(const CBillboard* b) {
    return PieceWatch::NameOf(b);
}

// The billboards every layer's manager holds, layer by layer in slot order.
inline std::vector<CBillboard*> Pieces() {
    std::vector<CBillboard*> out;
    for (int layer = 0; layer < kBillboardLayerCount; ++layer)
        if (CVertexMgr* manager = CVertexMgr::ForLayer(layer))
            for (CBillboard* b : manager->primitives)
                if (b)
                    out.push_back(b);
    return out;
}

// The pieces with that texture.
inline std::vector<CBillboard*> PiecesOf(const std::string& texture) {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Pieces())
        if (TextureName(b) == texture)
            out.push_back(b);
    return out;
}

// The texture names of the pieces, joined by spaces, runs written "name xN".
inline std::string Outline(const std::vector<CBillboard*>& pieces) {
    std::string out;
    for (size_t i = 0; i < pieces.size();) {
        const std::string name = TextureName(pieces[i]);
        size_t n = 1;
        while (i + n < pieces.size() && TextureName(pieces[i + n]) == name)
            ++n;
        out += (out.empty() ? "" : " ") + name + (n > 1 ? " x" + std::to_string(n) : "");
        i += n;
    }
    return out;
}

// The real catalog that also writes down the calls of chosen operations (as the recording catalog writes
// them), e.g. of operations other parts of the catalog supply.
class WatchingCatalog : public CatalogEffects {
  public:
    explicit WatchingCatalog(std::vector<CatalogOp> watched) : watched_(std::move(watched)) {}
    CEffect* Call(CatalogOp op, const SEffectRequest& request, std::span<const CatalogArg> args) override {
        for (CatalogOp w : watched_)
            if (w == op) {
                std::string text = std::string(CatalogOpName(op)) + "(";
                for (size_t i = 0; i < args.size(); ++i)
                    text += (i ? ", " : "") + effecttest::RecordingCatalog::ArgText(args[i]);
                calls.push_back(text + ")");
            }
        return CatalogEffects::Call(op, request, args);
    }
    std::vector<std::string> calls;

  private:
    std::vector<CatalogOp> watched_;
};

inline bool Near(float a, float b, float tolerance = 1e-4f) {
    return std::fabs(a - b) <= tolerance;
}
inline bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-4f) {
    return Near(a.x, b.x, tolerance) && Near(a.y, b.y, tolerance) && Near(a.z, b.z, tolerance);
}

class CatalogTest : public effecttest::EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        SeedDraws();
        PieceWatch::Arm();
        InstallEffectCatalog();
    }
    void TearDown() override {
        PieceWatch::Disarm();
        SetEffectCatalog(nullptr);
        SetApplyEffectLights(nullptr);
        SetFieldFadeCreator(nullptr);
        CEffect::ClearAll();
        D3DTexture::ReleaseAll();
        EffectTest::TearDown();
    }
    // `count` update passes of `dt` each.
    static void Step(double dt, int count = 1) {
        for (int i = 0; i < count; ++i)
            CEffect::UpdateAll(dt);
    }
    // A request of the id at (0, 0, 10) with size `s` and nothing else set.
    static SEffectRequest Request(int id, float s = 1.0f) {
        SEffectRequest q;
        q.id = id;
        q.position = D3DXVECTOR3(0, 0, 10);
        q.scale = D3DXVECTOR3(s, s, s);
        return q;
    }
    static size_t LiveEffects() { return CEffectTable::Get().LiveCount(); }
};

} // namespace catalogtest
