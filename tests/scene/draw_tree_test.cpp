// The 2D draw tree: bones combine transforms (sharing matrices where one side is the identity), alpha, blend
// presets (changed and restored around a subtree) and texture filters chosen from the transform.
#include "scene/draw_tree.h"
#include "tests/support/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace draw_tree_test {

namespace {

using namespace quillon;

struct seen_t {
    std::string name;
    graphic::matrix_ptr matrix;
    double alpha;
    std::pair<DWORD, DWORD> filter;
    std::pair<int32_t, int32_t> blend;
    DWORD device_blend_op;
    DWORD device_min_filter;
};
std::vector<seen_t> g_seen;

struct bone_node : draw::has_bone_t {
    explicit bone_node(std::string name)
        : draw::has_bone_t(draw::priority_id(0), 0.0f), name(std::move(name)) {}
    void draw_bone(const graphic::draw_context_t& c, const graphic::draw_context_t&) override {
        auto& d = *scenetest::fake_d3d()->device;
        g_seen.push_back({name, c.matrix, c.alpha, c.filter, c.blend, d.renderStates[D3DRS_BLENDOP],
                          d.samplerStates[{0, D3DSAMP_MINFILTER}]});
    }
    std::string name;
};

struct parent_node : draw::has_children_t {
    parent_node() : draw::has_children_t(draw::priority_id(0), 0.0f) {}
    void draw_bone(const graphic::draw_context_t& c, const graphic::draw_context_t& p) override {
        auto& d = *scenetest::fake_d3d()->device;
        g_seen.push_back({"parent", c.matrix, c.alpha, c.filter, c.blend, d.renderStates[D3DRS_BLENDOP],
                          d.samplerStates[{0, D3DSAMP_MINFILTER}]});
        draw::has_children_t::draw_bone(c, p);
    }
};

class DrawTree : public scenetest::FakeDeviceTest {
  public:
    void SetUp() override {
        FakeDeviceTest::SetUp();
        g_seen.clear();
        parent = std::make_shared<parent_node>();
        child = parent->weak_list_push_pruned(std::make_shared<bone_node>("child"));
        device().renderStates[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
        device().samplerStates[{0, D3DSAMP_MINFILTER}] = D3DTEXF_POINT;
    }
    // Draws the tree from a root context as a core does (point filter at scale 1.0, blend preset 1).
    void Draw() {
        graphic::draw_context_t root(graphic::identity_matrix());
        parent->prepare(root);
        parent->draw(root);
    }
    const seen_t& Seen(const std::string& name) {
        for (const auto& s : g_seen)
            if (s.name == name)
                return s;
        static seen_t none;
        ADD_FAILURE() << name << " not drawn";
        return none;
    }
    std::shared_ptr<parent_node> parent;
    std::shared_ptr<bone_node> child;
};

TEST_F(DrawTree, AnIdentityBoneUnderATranslatedParentDrawsWithTheParentsMatrixObject) {
    parent->bone = graphic::make_translation(10.0f, 20.0f);
    Draw();
    EXPECT_EQ(Seen("parent").matrix, parent->bone) << "under the identity root the bone itself is used";
    EXPECT_EQ(Seen("child").matrix, parent->bone) << "the very same matrix object, no product";
    child->bone = graphic::make_translation(1.0f, 2.0f);
    g_seen.clear();
    Draw();
    EXPECT_NE(Seen("child").matrix, parent->bone);
    EXPECT_FLOAT_EQ(Seen("child").matrix->_41, 11.0f) << "bone first, then the parent's transform";
    EXPECT_FLOAT_EQ(Seen("child").matrix->_42, 22.0f);
}

TEST_F(DrawTree, AlphasMultiplyDownTheTree) {
    parent->alpha = 0.5;
    child->alpha = 0.5;
    Draw();
    EXPECT_DOUBLE_EQ(Seen("child").alpha, 0.25);
}

TEST_F(DrawTree, ABlendPresetChangesTheDeviceForItsSubtreeOnly) {
    Draw();
    EXPECT_EQ(device().Count("SetRenderState(" + std::to_string(D3DRS_BLENDOP)), 0u)
        << "blend -1 everywhere keeps the root's preset";
    EXPECT_EQ(Seen("child").blend, (std::pair<int32_t, int32_t>{1, 1}));

    parent->blend = 6;
    g_seen.clear();
    Draw();
    EXPECT_EQ(Seen("parent").device_blend_op, (DWORD)D3DBLENDOP_REVSUBTRACT);
    EXPECT_EQ(Seen("child").device_blend_op, (DWORD)D3DBLENDOP_REVSUBTRACT) << "the subtree inherits it";
    EXPECT_EQ(Seen("child").blend, (std::pair<int32_t, int32_t>{6, 6}));
    EXPECT_EQ(device().renderStates[D3DRS_BLENDOP], (DWORD)D3DBLENDOP_ADD) << "restored afterwards";
}

TEST_F(DrawTree, TranslationKeepsPointFilteringAndScalingSwitchesToLinearUnlessSetExplicitly) {
    parent->bone = graphic::make_translation(3.0f, 4.0f);
    Draw();
    EXPECT_EQ(Seen("child").filter.second, (DWORD)D3DTEXF_POINT);
    EXPECT_EQ(Seen("child").device_min_filter, (DWORD)D3DTEXF_POINT);

    parent->bone = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixScaling(parent->bone.get(), 2.0f, 2.0f, 1.0f);
    g_seen.clear();
    Draw();
    EXPECT_EQ(Seen("parent").device_min_filter, (DWORD)D3DTEXF_LINEAR);
    EXPECT_EQ(Seen("child").filter, (std::pair<DWORD, DWORD>{D3DTEXF_LINEAR, D3DTEXF_LINEAR}));
    EXPECT_EQ((device().samplerStates[{0, D3DSAMP_MINFILTER}]), (DWORD)D3DTEXF_POINT)
        << "restored afterwards";

    child->filter = D3DTEXF_POINT;
    g_seen.clear();
    Draw();
    EXPECT_EQ(Seen("child").device_min_filter, (DWORD)D3DTEXF_POINT) << "an explicit filter wins";
}

TEST_F(DrawTree, ChildrenOwnedElsewhereLeaveTheTreeWhenReleased) {
    child.reset();
    Draw();
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_TRUE(parent->empty()) << "the walk erased the expired child";
}

} // namespace

} // namespace draw_tree_test
