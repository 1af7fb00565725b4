// The pieces' blocks: a block given back goes to the next piece of its size step and never to another size;
// blocks above the largest step come from the heap; every kind of billboard, deleted through the base, gives
// back the block of its own size and is made afresh in it.
#include "effects/Billboard.h"
#include "effects/PiecePool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

namespace PiecePool_test {

namespace {

void* Filled(std::size_t size) {
    void* block = AllocatePiece(size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u) << size;
    std::memset(block, 0xA5, size); // the whole size is the caller's
    return block;
}

TEST(PiecePoolTest, AGivenBackBlockGoesToTheNextBlockOfItsSizeStepOnly) {
    struct Case {
        std::size_t given, next;
        bool same; // the next block is the one given back
    } const cases[] = {
        {1, 1, true},       {1, 16, true},      {16, 17, false},  {17, 32, true},
        {48, 40, true},     {64, 48, false},    {700, 704, true}, {1009, 1024, true},
        {1024, 1008, false}, {1024, 1025, false},
    };
    for (const Case& c : cases) {
        void* given = Filled(c.given);
        ReleasePiece(given, c.given);
        void* next = Filled(c.next);
        EXPECT_EQ(next == given, c.same) << c.given << " then " << c.next;
        ReleasePiece(next, c.next);
    }
}

TEST(PiecePoolTest, BlocksAboveTheLargestStepAndNullAreTheHeapsBusiness) {
    for (std::size_t size : {1025u, 4096u, 100000u}) {
        void* block = Filled(size);
        ReleasePiece(block, size);
    }
    ReleasePiece(nullptr, 64);
}

// Each kind made afresh (a quarter-sized quad at the origin), its size with it.
struct Kind {
    const char* name;
    std::function<CBillboard*(const SBillboardParam&)> make;
    std::size_t size;
};

TEST(PiecePoolTest, EveryKindOfPieceGivesBackItsOwnSizeAndIsMadeAfreshInIt) {
    const Kind kinds[] = {
        {"billboard", [](const SBillboardParam& p) { return new CBillboard(1.0, &p, 2); }, sizeof(CBillboard)},
        {"afterimages", [](const SBillboardParam& p) { return new CBBAfter(1.0, &p, 2); }, sizeof(CBBAfter)},
        {"sprite", [](const SBillboardParam& p) { return new CBBSprite(1.0, &p, 2); }, sizeof(CBBSprite)},
        {"plane", [](const SBillboardParam& p) { return new C2DPlane(1.0, &p, 2); }, sizeof(C2DPlane)},
        {"primitive", [](const SBillboardParam& p) { return new CPrimitive(&p, 5, true, nullptr, 0, 1.0); },
         sizeof(CPrimitive)},
        {"primitive sprite",
         [](const SBillboardParam& p) { return new CPRSprite(&p, 5, false, nullptr, 0, 1.0); },
         sizeof(CPRSprite)},
        {"triangle", [](const SBillboardParam& p) { return new CTriangle(1.0, &p, 2); }, sizeof(CTriangle)},
    };
    const SBillboardParam param(0.0f, D3DXVECTOR3(0, 0, 10), D3DXVECTOR2(0.25f, 0.25f), 0x80FFFFFF,
                                D3DXVECTOR4(0, 0, 1, 1));
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        CBillboard* first = kind.make(param);
        first->time = 0.75;
        first->slot = 12;
        first->current.color = 0;
        delete first; // through the base: the kind's own size goes back
        void* block = AllocatePiece(kind.size);
        EXPECT_EQ(block, static_cast<void*>(first));
        ReleasePiece(block, kind.size);
        CBillboard* again = kind.make(param);
        EXPECT_EQ(again, first);
        EXPECT_EQ(again->time, 0.0);
        EXPECT_EQ(again->slot, -1);
        EXPECT_EQ(again->current.color, 0x80FFFFFFu);
        EXPECT_FALSE(again->texture);
        delete again;
    }
}

} // namespace

} // namespace PiecePool_test
