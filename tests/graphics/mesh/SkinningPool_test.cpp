// The skinning pool: its size by processor count, jobs skinned once however often queued, waits without a
// pool, objects kept alive by pending jobs and released on the waiting thread, and results equal to skinning
// at once.
#include "graphics/mesh/SkinningPool.h"

#include "graphics/mesh/D3DObject.h"
#include "qlib/FileName.h"
#include "tests/support/graphics/MeshFixtures.h"
#include "tests/support/graphics/SpriteFixtures.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace SkinningPool_test {

namespace {

// Workers entering the hook with a container of `held` wait until the gate opens.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    std::set<D3DMesh*> held;
    std::map<D3DMesh*, int> skinned;
    int waiting = 0;
};
Gate* g_gate = nullptr;

void Hook(D3DMesh* container) {
    std::unique_lock<std::mutex> lock(g_gate->mutex);
    ++g_gate->skinned[container];
    if (g_gate->held.count(container)) {
        ++g_gate->waiting;
        g_gate->changed.notify_all();
        g_gate->changed.wait(lock, [] { return g_gate->open; });
    }
}

class SkinningPoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_gate = &gate;
        SetSkinningHook(Hook);
        folder.Write("mesh/skin.x", meshtest::kSkinnedFigure);
    }
    void TearDown() override {
        OpenGate();
        ModelUpdateDepth() = 0;
        for (D3DObject* object : held)
            object->Release();
        StopSkinningPool();
        SetSkinningHook(nullptr);
        SetSkinningProcessorCount(0);
        g_gate = nullptr;
        EXPECT_EQ(RegisteredMeshObjects(), 0u);
    }
    D3DObject* Load() {
        D3DObject* object = D3DObject::Create(CreateFileName(20, u"skin"), 0);
        EXPECT_NE(object, nullptr) << log.text();
        if (object)
            held.push_back(object);
        return object;
    }
    static D3DMesh* Container(D3DObject* object) {
        return static_cast<D3DMesh*>(object->root->pMeshContainer);
    }
    void Hold(D3DMesh* container) {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = false;
        gate.held.insert(container);
    }
    void WaitForWorkersHeld(int n) {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.waiting >= n; });
    }
    void OpenGate() {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
    }
    int Skinned(D3DMesh* container) {
        std::lock_guard<std::mutex> lock(gate.mutex);
        return gate.skinned[container];
    }

    Gate gate;
    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
    std::vector<D3DObject*> held;
};

} // namespace

TEST(SkinningPoolSize, IsOneWorkerLessThanTheProcessorsBetweenTwoAndEight) {
    const std::pair<DWORD, size_t> cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {9, 8}, {16, 8}};
    for (auto [processors, workers] : cases)
        EXPECT_EQ(SkinningWorkersFor(processors), workers) << processors;
}

TEST_F(SkinningPoolTest, StartsWithTheFirstJobOfAModelUpdateAndSkinsLikeSkinningAtOnce) {
    D3DObject* object = Load();
    ASSERT_NE(object, nullptr);
    // Bone2 turned a quarter about z around its joint: the upper vertices swing to the left.
    meshtest::Bend(object);
    D3DMesh* container = Container(object);
    ASSERT_EQ(D3DMesh::SkinNow(container), S_OK);
    std::vector<D3DXVECTOR3> atOnce = meshtest::Positions(container->MeshData.pMesh);
    // The file's vertex (0.5, 2) turns about the joint (0, 1) to (-1, 1.5); the lower ones stay.
    auto near = [&](float x, float y) {
        for (const D3DXVECTOR3& p : atOnce)
            if (std::fabs(p.x - x) < 1e-5f && std::fabs(p.y - y) < 1e-5f)
                return true;
        return false;
    };
    EXPECT_TRUE(near(-1.0f, 1.5f));
    EXPECT_TRUE(near(-1.0f, 0.5f));
    EXPECT_TRUE(near(0.5f, 0.0f));

    SetSkinningProcessorCount(4);
    EXPECT_EQ(SkinningWorkerCount(), 0u);
    ModelUpdateDepth() = 1;
    meshtest::Zero(container->MeshData.pMesh);
    ASSERT_EQ(object->QueueSkinning(container), S_OK);
    EXPECT_EQ(SkinningWorkerCount(), 3u);
    EXPECT_TRUE(SkinningPending());
    ASSERT_EQ(WaitSkinning(), S_OK);
    EXPECT_FALSE(SkinningPending());
    EXPECT_EQ(meshtest::Positions(container->MeshData.pMesh), atOnce);
    EXPECT_EQ(Skinned(container), 1);

    // Outside a model update the job is done at once.
    ModelUpdateDepth() = 0;
    meshtest::Zero(container->MeshData.pMesh);
    ASSERT_EQ(object->QueueSkinning(container), S_OK);
    EXPECT_FALSE(SkinningPending());
    EXPECT_EQ(meshtest::Positions(container->MeshData.pMesh), atOnce);
    StopSkinningPool();
    EXPECT_EQ(SkinningWorkerCount(), 0u);
}

TEST_F(SkinningPoolTest, AContainerQueuedTwiceBeforeAWorkerTakesItIsSkinnedOnce) {
    SetSkinningProcessorCount(1); // two workers
    D3DObject* a = Load();
    D3DObject* b = Load();
    D3DObject* c = Load();
    ASSERT_TRUE(a && b && c);
    Hold(Container(a));
    Hold(Container(b));
    ModelUpdateDepth() = 1;
    a->QueueSkinning(Container(a));
    WaitForWorkersHeld(1);
    b->QueueSkinning(Container(b));
    WaitForWorkersHeld(2);
    // Both workers are busy: the two jobs for c wait as one.
    c->QueueSkinning(Container(c));
    c->QueueSkinning(Container(c));
    OpenGate();
    WaitSkinning();
    EXPECT_EQ(Skinned(Container(a)), 1);
    EXPECT_EQ(Skinned(Container(b)), 1);
    EXPECT_EQ(Skinned(Container(c)), 1);
}

TEST_F(SkinningPoolTest, WaitingWithoutAPoolReturnsAtOnce) {
    StopSkinningPool();
    EXPECT_EQ(WaitSkinning(), S_OK);
    EXPECT_FALSE(SkinningPending());
    EXPECT_EQ(SkinningWorkerCount(), 0u);
}

TEST_F(SkinningPoolTest, APendingJobKeepsItsObjectUntilTheWaitReleasesItOnTheWaitingThread) {
    D3DObject* object = Load();
    ASSERT_NE(object, nullptr);
    held.clear();
    D3DMesh* container = Container(object);
    Hold(container);
    ModelUpdateDepth() = 1;
    object->QueueSkinning(container);
    WaitForWorkersHeld(1);
    object->Release(); // the holder's last reference: the job still holds one
    EXPECT_EQ(RegisteredMeshObjects(), 1u);
    OpenGate();
    // The worker finishes and hands the reference back; the wait releases it here.
    WaitSkinning();
    EXPECT_EQ(RegisteredMeshObjects(), 0u);
}

} // namespace SkinningPool_test
