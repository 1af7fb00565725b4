// The character runtime without a device: JSON lookups, parameters, motion curves and fades, the motion queue
// and its priorities, expressions, matrices, the look target and the side files.
#include "platform/live2d/CubismUserModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace cubism_runtime_test {

using namespace Live2D::Cubism::Framework;

namespace {

class TestAllocator : public ICubismAllocator {
  public:
    void* Allocate(csmSizeInt size) override { return ::operator new(size); }
    void Deallocate(void* p) override { ::operator delete(p); }
    void* AllocateAligned(csmSizeInt size, csmUint32) override { return ::operator new(size); }
    void DeallocateAligned(void* p) override { ::operator delete(p); }
};

std::vector<std::string> g_log;
void CollectLog(const char* text) {
    g_log.emplace_back(text);
}

class CubismRuntime : public ::testing::Test {
  protected:
    void SetUp() override {
        g_log.clear();
        CubismFramework::Option option;
        option.LogFunction = &CollectLog;
        option.LoggingLevel = CubismFramework::LogLevel_Warning;
        ASSERT_TRUE(CubismFramework::StartUp(&allocator_, &option));
        CubismFramework::Initialize();
    }
    void TearDown() override { CubismFramework::Dispose(); }

    static const csmByte* Bytes(const std::string& s) { return reinterpret_cast<const csmByte*>(s.data()); }
    static const csmByte* Bytes(const char* s) { return reinterpret_cast<const csmByte*>(s); }
    static std::unique_ptr<CubismMotion> Motion(const std::string& s) {
        return CubismMotion::Create(Bytes(s), static_cast<csmSizeInt>(s.size()));
    }
    static std::unique_ptr<Utils::CubismJson> Json(const std::string& s) {
        return Utils::CubismJson::Create(Bytes(s), static_cast<csmSizeInt>(s.size()));
    }
    static bool Logged(const std::string& part) {
        for (const std::string& line : g_log) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    TestAllocator allocator_;
};

TEST_F(CubismRuntime, StartUpNeedsAnAllocatorOnceAndIdsAreInternedUntilDispose) {
    EXPECT_FALSE(CubismFramework::StartUp(&allocator_)); // already started
    CubismIdHandle a = CubismIdOf("ParamAngleX");
    EXPECT_EQ(a, CubismIdOf("ParamAngleX"));
    EXPECT_NE(a, CubismIdOf("ParamAngleY"));
    EXPECT_EQ(a->GetString(), "ParamAngleX");
    EXPECT_EQ(CubismIdOf(nullptr), nullptr);
    CubismFramework::Dispose();
    EXPECT_FALSE(CubismFramework::IsStarted());
    EXPECT_EQ(CubismIdOf("ParamAngleX"), nullptr);
    EXPECT_FALSE(CubismFramework::StartUp(nullptr));
    ASSERT_TRUE(CubismFramework::StartUp(&allocator_));
    CubismFramework::Initialize();
}

TEST_F(CubismRuntime, JsonLookupsTellMissingFromMisplacedAndConvertWithDefaults) {
    auto json = Json(R"({"a": 2.9, "b": "text", "c": [1, "x"], "d": {"e": null}, "n": -3.7})");
    ASSERT_TRUE(json);
    const Utils::Value& root = json->GetRoot();
    EXPECT_TRUE(root["missing"].IsNull());
    EXPECT_TRUE(root["a"]["x"].IsError()); // member of a number
    EXPECT_TRUE(root["c"][2].IsError());   // past the end
    EXPECT_TRUE(root["c"]["x"].IsError()); // member of an array
    EXPECT_TRUE(root["d"]["e"].IsNull());
    EXPECT_EQ(root["a"].ToInt(-1), 2);
    EXPECT_EQ(root["n"].ToInt(0), -3);
    EXPECT_EQ(root["b"].ToInt(-1), -1);
    EXPECT_FLOAT_EQ(root["c"][1].ToFloat(1.0f), 1.0f);
    EXPECT_STREQ(root["b"].GetRawString(), "text");
    EXPECT_STREQ(root["a"].GetRawString("dflt"), "dflt");
    EXPECT_EQ(root["c"].GetSize(), 2);
    EXPECT_EQ(root.GetSize(), 5);
    EXPECT_EQ(root["b"].GetSize(), 0);
    EXPECT_EQ(root["d"].GetKeys(), std::vector<std::string>{"e"});
}

TEST_F(CubismRuntime, JsonRefusesBrokenDeepAndTrailingTextButAcceptsTheLoadersZeroBytes) {
    EXPECT_FALSE(Json("{\"a\": "));
    EXPECT_FALSE(Json("{} {}"));
    EXPECT_FALSE(Json(std::string(200, '[') + std::string(200, ']')));
    EXPECT_FALSE(Json("[1e999]"));
    EXPECT_FALSE(Utils::CubismJson::Create(nullptr, 0));
    EXPECT_TRUE(Json(std::string("{\"a\": 1}\0\0\0\0", 12)));
}

TEST_F(CubismRuntime, ParametersAreMadeOnFirstUseAndBlendByWeight) {
    CubismModel model;
    CubismIdHandle id = CubismIdOf("P");
    EXPECT_EQ(model.GetParameterCount(), 0);
    EXPECT_FLOAT_EQ(model.GetParameterValue(id), 0.0f);
    EXPECT_EQ(model.GetParameterCount(), 1);
    model.SetParameterValue(id, 10.0f);
    model.SetParameterValue(id, 20.0f, 0.25f); // 10 x 0.75 + 20 x 0.25
    EXPECT_FLOAT_EQ(model.GetParameterValue(id), 12.5f);
    model.AddParameterValue(id, 4.0f, 0.5f);
    EXPECT_FLOAT_EQ(model.GetParameterValue(id), 14.5f);
    model.MultiplyParameterValue(id, 3.0f, 0.5f); // x (1 + 2 x 0.5)
    EXPECT_FLOAT_EQ(model.GetParameterValue(id), 29.0f);
    model.SaveParameters();
    model.SetParameterValue(id, -1.0f);
    model.AddParameterValue(CubismIdOf("Q"), 5.0f);
    model.LoadParameters();
    EXPECT_FLOAT_EQ(model.GetParameterValue(id), 29.0f);
    EXPECT_FLOAT_EQ(model.GetParameterValue(CubismIdOf("Q")), 0.0f); // made after the save: back to 0
    EXPECT_FLOAT_EQ(model.GetPartOpacity(CubismIdOf("Part")), 1.0f);
}

struct CurveCase {
    const char* name;
    const char* segments;
    bool restricted;
    float time, expected;
};

class CurveEvaluation : public CubismRuntime, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(CurveEvaluation, ValueAtTime) {
    const CurveCase& c = GetParam();
    const std::string doc = std::string(R"({"Meta": {"Duration": 4, "AreBeziersRestricted": )") +
                            (c.restricted ? "true" : "false") +
                            R"(}, "Curves": [{"Target": "Parameter", "Id": "P", "Segments": [)" + c.segments +
                            "]}]}";
    auto motion = Motion(doc);
    ASSERT_TRUE(motion) << doc;
    EXPECT_NEAR(motion->EvaluateCurve(0, c.time), c.expected, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, CurveEvaluation,
    ::testing::Values(
        CurveCase{"LinearMiddle", "0,0, 0,2,10", false, 0.5f, 2.5f},
        CurveCase{"BeforeStart", "1,3, 0,2,10", false, 0.0f, 3.0f},
        CurveCase{"PastEnd", "0,0, 0,2,10", false, 3.0f, 10.0f},
        CurveCase{"SecondSegment", "0,0, 0,1,10, 0,2,0", false, 1.5f, 5.0f},
        CurveCase{"Stepped", "0,1, 2,2,9", false, 1.9f, 1.0f},
        CurveCase{"InverseStepped", "0,1, 3,2,9", false, 0.1f, 9.0f},
        CurveCase{"BezierRestrictedHalf", "0,0, 1,1,0,2,10,3,10", true, 1.5f, 5.0f},
        // Symmetric controls: the middle in time is the middle in value either way.
        CurveCase{"BezierSolvedHalf", "0,0, 1,1,0,2,10,3,10", false, 1.5f, 5.0f},
        // Controls bunched at the start: the solved curve is well past the restricted one (0.28).
        CurveCase{"BezierSolvedEarly", "0,0, 1,0.1,0,0.2,10,3,10", false, 0.3f, 3.5845f},
        CurveCase{"BezierRestrictedEarly", "0,0, 1,0.1,0,0.2,10,3,10", true, 0.3f, 0.28f},
        CurveCase{"LonePoint", "0,7", false, 2.0f, 7.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CubismRuntime, MotionReadersRefuseBadDocumentsWithALogLine) {
    const char* bad[] = {
        "[]",
        R"({"Meta": 3, "Curves": []})",
        R"({"Curves": {}})",
        R"({"Curves": [{"Target": "Parameter", "Id": "P"}]})",
        R"({"Curves": [{"Target": "Elsewhere", "Id": "P", "Segments": [0, 0]}]})",
        R"({"Curves": [{"Target": "Parameter", "Id": "P", "Segments": [0]}]})",
        R"({"Curves": [{"Target": "Parameter", "Id": "P", "Segments": [0, 0, 7, 1, 1]}]})",
        R"({"Curves": [{"Target": "Parameter", "Id": "P", "Segments": [0, 0, 1, 1, 1]}]})",
        R"({"Curves": [{"Target": "Parameter", "Id": "P", "Segments": [0, "a"]}]})",
        R"({"Meta": {"Loop": 1}, "Curves": []})",
        R"({"Meta": {"Duration": "long"}, "Curves": []})",
        R"({"Curves": [], "UserData": [{"Time": 1}]})",
        "{",
    };
    for (const char* doc : bad) {
        g_log.clear();
        EXPECT_FALSE(Motion(doc)) << doc;
        EXPECT_TRUE(Logged("[CSM][E]motion refused")) << doc;
    }
}

// A manager with its own clock and a model, stepped in fixed frames.
struct Runner {
    CubismModel model;
    CubismMotionManager manager;
    bool Step(float dt) {
        model.LoadParameters();
        const bool updated = manager.UpdateMotion(&model, dt);
        model.SaveParameters();
        return updated;
    }
    float Value(const char* id) { return model.GetParameterValue(CubismIdOf(id)); }
};

const char* kRamp = R"({"Meta": {"Duration": 1, "FadeInTime": 0, "FadeOutTime": 0},
  "Curves": [{"Target": "Parameter", "Id": "P", "Segments": [0, 10, 0, 1, 10]}],
  "UserData": [{"Time": 0.5, "Value": "half"}]})";

TEST_F(CubismRuntime, MotionRunsItsDurationFiresEventsAndCallsItsHandlerOnce) {
    static int finished = 0;
    finished = 0;
    auto motion = CubismMotion::Create(Bytes(kRamp), static_cast<csmSizeInt>(strlen(kRamp)),
                                       [](ACubismMotion*) { ++finished; });
    ASSERT_TRUE(motion);
    Runner r;
    std::vector<std::string> events;
    r.manager.SetEventCallback([](const CubismMotionQueueManager*, const csmString& v,
                                  void* data) { static_cast<std::vector<std::string>*>(data)->push_back(v); },
                               &events);
    CubismMotionQueueEntryHandle handle = r.manager.StartMotionPriority(motion.get(), false, 2);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(r.manager.GetCurrentPriority(), 2);
    EXPECT_FALSE(r.manager.IsFinished());
    for (int i = 0; i < 12; ++i) {
        r.Step(0.1f);
    }
    EXPECT_FLOAT_EQ(r.Value("P"), 10.0f);
    EXPECT_EQ(events, std::vector<std::string>{"half"});
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(r.manager.IsFinished());
    EXPECT_TRUE(r.manager.IsFinished(handle));
    EXPECT_EQ(r.manager.GetCurrentPriority(), 0);
    EXPECT_FALSE(r.Step(0.1f)); // nothing left to apply
}

TEST_F(CubismRuntime, FadeInEasesTheWeightAndANewMotionFadesTheOldOneOut) {
    const char* hold = R"({"Meta": {"Duration": 10, "FadeInTime": 1, "FadeOutTime": 1},
      "Curves": [{"Target": "Parameter", "Id": "P", "Segments": [0, 10, 0, 10, 10]}]})";
    const char* other = R"({"Meta": {"Duration": 10, "FadeInTime": 0, "FadeOutTime": 0},
      "Curves": [{"Target": "Parameter", "Id": "Q", "Segments": [0, 4, 0, 10, 4]}]})";
    auto a = Motion(hold);
    auto b = Motion(other);
    ASSERT_TRUE(a && b);
    Runner r;
    r.manager.StartMotionPriority(a.get(), false, 1);
    r.Step(0.0f); // starts at time 0
    r.model.SetParameterValue(CubismIdOf("P"), 0.0f);
    r.model.SaveParameters();
    r.Step(0.5f); // half way through the fade-in: weight 0.5 of 10 over 0
    EXPECT_NEAR(r.Value("P"), 5.0f, 1e-4f);
    r.Step(1.0f);
    EXPECT_NEAR(r.Value("P"), 10.0f, 1e-4f);
    r.manager.StartMotionPriority(b.get(), false, 1);
    EXPECT_EQ(r.manager.GetEntryCount(), 2u);
    r.Step(1.2f); // the old motion's fade-out of 1 s has run out
    EXPECT_EQ(r.manager.GetEntryCount(), 1u);
    EXPECT_NEAR(r.Value("Q"), 4.0f, 1e-4f);
}

TEST_F(CubismRuntime, PrioritiesReserveAboveTheRunningOneAndStartsClearTheReservation) {
    CubismMotionManager m;
    EXPECT_TRUE(m.ReserveMotion(1));
    EXPECT_FALSE(m.ReserveMotion(1)); // at the reserved priority
    EXPECT_TRUE(m.ReserveMotion(2));
    auto motion = Motion(kRamp);
    m.StartMotionPriority(motion.get(), false, 2);
    EXPECT_EQ(m.GetReservePriority(), 0);
    EXPECT_FALSE(m.ReserveMotion(2)); // at the running priority
    EXPECT_TRUE(m.ReserveMotion(3));
    m.SetReservePriority(0);
    EXPECT_EQ(m.StartMotion(nullptr, false, 0.0f), InvalidMotionQueueEntryHandleValue);
}

TEST_F(CubismRuntime, AutoDeletedMotionsBelongToTheQueueUntilTheyEndOrStop) {
    Runner r;
    r.manager.StartMotionPriority(Motion(kRamp).release(), true, 1);
    r.manager.StartMotionPriority(Motion(kRamp).release(), true, 1);
    r.Step(0.1f);
    r.manager.StopAllMotions(); // ASan/LSan would report either motion lost or freed twice
    EXPECT_TRUE(r.manager.IsFinished());
    r.manager.StartMotionPriority(Motion(kRamp).release(), true, 1);
    for (int i = 0; i < 15; ++i) {
        r.Step(0.1f);
    }
    EXPECT_EQ(r.manager.GetEntryCount(), 0u);
}

TEST_F(CubismRuntime, LoopingMotionsWrapAndNeverFinish) {
    const char* loop = R"({"Meta": {"Duration": 1, "Loop": true, "FadeInTime": 0, "FadeOutTime": 0},
      "Curves": [{"Target": "Parameter", "Id": "P", "Segments": [0, 0, 0, 1, 10]}]})";
    auto motion = Motion(loop);
    ASSERT_TRUE(motion);
    EXPECT_LT(motion->GetDuration(), 0.0f);
    Runner r;
    r.manager.StartMotionPriority(motion.get(), false, 1);
    r.Step(0.0f);
    r.Step(2.25f);
    EXPECT_NEAR(r.Value("P"), 2.5f, 1e-3f);
    EXPECT_FALSE(r.manager.IsFinished());
}

TEST_F(CubismRuntime, ModelCurvesDriveTheEffectParameters) {
    const char* doc = R"({"Meta": {"Duration": 2, "FadeInTime": 0, "FadeOutTime": 0}, "Curves": [
      {"Target": "Model", "Id": "EyeBlink", "Segments": [0, 0.5, 0, 2, 0.5]},
      {"Target": "Model", "Id": "LipSync", "Segments": [0, 0.25, 0, 2, 0.25]},
      {"Target": "PartOpacity", "Id": "PartA", "Segments": [0, 0.3, 0, 2, 0.3]}]})";
    auto motion = Motion(doc);
    ASSERT_TRUE(motion);
    motion->SetEffectIds({CubismIdOf("Eye")}, {CubismIdOf("Mouth")});
    Runner r;
    r.model.SetParameterValue(CubismIdOf("Eye"), 0.8f);
    r.model.SaveParameters();
    r.manager.StartMotionPriority(motion.get(), false, 1);
    r.Step(0.5f);
    EXPECT_NEAR(r.Value("Eye"), 0.4f, 1e-4f);
    EXPECT_NEAR(r.Value("Mouth"), 0.25f, 1e-4f);
    EXPECT_NEAR(r.model.GetPartOpacity(CubismIdOf("PartA")), 0.3f, 1e-4f);
}

TEST_F(CubismRuntime, ExpressionsBlendTheirParametersAndRefuseUnknownBlends) {
    const std::string doc = R"({"FadeInTime": 0, "Parameters": [
      {"Id": "A", "Value": 2}, {"Id": "M", "Value": 3, "Blend": "Multiply"},
      {"Id": "O", "Value": 7, "Blend": "Overwrite"}]})";
    auto expression = CubismExpressionMotion::Create(Bytes(doc), static_cast<csmSizeInt>(doc.size()));
    ASSERT_TRUE(expression);
    EXPECT_FLOAT_EQ(expression->GetFadeOutTime(), 1.0f); // absent: 1 s
    Runner r;
    r.model.SetParameterValue(CubismIdOf("A"), 1.0f);
    r.model.SetParameterValue(CubismIdOf("M"), 2.0f);
    r.model.SetParameterValue(CubismIdOf("O"), 1.0f);
    r.model.SaveParameters();
    r.manager.StartMotionPriority(expression.get(), false, 3);
    r.Step(0.1f);
    EXPECT_FLOAT_EQ(r.Value("A"), 3.0f);
    EXPECT_FLOAT_EQ(r.Value("M"), 6.0f);
    EXPECT_FLOAT_EQ(r.Value("O"), 7.0f);
    EXPECT_FALSE(r.manager.IsFinished()); // expressions hold until replaced

    const char* bad[] = {R"({"Parameters": [{"Id": "A", "Value": 1, "Blend": "Screen"}]})",
                         R"({"Parameters": [{"Id": "A"}]})", R"({"Parameters": {}})",
                         R"({"FadeInTime": "x"})", "7"};
    for (const char* b : bad) {
        g_log.clear();
        EXPECT_FALSE(CubismExpressionMotion::Create(Bytes(b), static_cast<csmSizeInt>(strlen(b)))) << b;
        EXPECT_TRUE(Logged("[CSM][E]expression refused")) << b;
    }
}

TEST_F(CubismRuntime, RelativeOperationsApplyAfterTheMatrix) {
    CubismMatrix44 m;
    m.TranslateRelative(-640.0f, -360.0f);
    m.ScaleRelative(2.0f / 1280.0f, -2.0f / 1280.0f);
    EXPECT_FLOAT_EQ(m.TransformX(1280.0f), 1.0f);
    EXPECT_FLOAT_EQ(m.TransformY(0.0f), 0.5625f);
    const float a[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 5, 7, 0, 1};
    const float b[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1};
    float ab[16];
    CubismMatrix44::Multiply(a, b, ab); // scale and move by a, then move by b
    EXPECT_FLOAT_EQ(ab[12], 6.0f);
    EXPECT_FLOAT_EQ(ab[0], 2.0f);
    EXPECT_FLOAT_EQ(m.InvertTransformX(m.TransformX(33.0f)), 33.0f);
}

TEST_F(CubismRuntime, ModelMatrixIsTwoUnitsTallAndFollowsTheLayout) {
    CubismModelMatrix m(1.0f, 2.0f);
    EXPECT_FLOAT_EQ(m.GetScaleY(), 1.0f);
    m.SetupFromLayout({{"width", 4.0f}, {"center_x", 0.5f}, {"top", 1.0f}, {"unknown", 9.0f}});
    EXPECT_FLOAT_EQ(m.GetScaleX(), 4.0f);
    EXPECT_FLOAT_EQ(m.GetTranslateX(), 0.5f);
    EXPECT_FLOAT_EQ(m.TransformY(1.0f), 1.0f); // the canvas top edge (y = 1 of a 2-unit canvas) at 1
}

TEST_F(CubismRuntime, LookTargetEasesToTheTargetWithoutOvershooting) {
    CubismTargetPoint p;
    p.Set(1.0f, -0.5f);
    float last = 0.0f;
    for (int i = 0; i < 120; ++i) {
        p.Update(1.0f / 60.0f);
        EXPECT_GE(p.GetX(), last);
        EXPECT_LE(p.GetX(), 1.0f);
        last = p.GetX();
    }
    EXPECT_FLOAT_EQ(p.GetX(), 1.0f);
    EXPECT_FLOAT_EQ(p.GetY(), -0.5f);
    p.Update(0.0f);
    EXPECT_FLOAT_EQ(p.GetX(), 1.0f);
}

TEST_F(CubismRuntime, SideFilesAreReadCheckedAndKept) {
    struct Case {
        const char* doc;
        bool pose, physics, userData;
    };
    const Case cases[] = {
        {R"({"Groups": [[{"Id": "A"}, {"Id": "B", "Link": ["C"]}]]})", true, true, true},
        {R"({"Groups": [[{"Id": 3}]]})", false, true, true},
        {R"({"Groups": {}})", false, true, true},
        {R"({"Groups": [[{"Id": "A", "Link": "B"}]]})", false, true, true},
        {R"({"PhysicsSettings": [{}, {}]})", false, true, true},
        {R"({"PhysicsSettings": 3})", false, false, true},
        {R"({"PhysicsSettings": [1]})", false, false, true},
        {R"({"UserData": [{"Target": "ArtMesh", "Id": "M", "Value": "v"}]})", false, true, true},
        {R"({"UserData": [{"Target": "ArtMesh", "Id": "M"}]})", false, true, false},
        {"[]", false, false, false},
    };
    for (const Case& c : cases) {
        const auto* b = Bytes(c.doc);
        const auto n = static_cast<csmSizeInt>(strlen(c.doc));
        EXPECT_EQ(CubismPose::Create(b, n) != nullptr, c.pose) << c.doc;
        EXPECT_EQ(CubismPhysics::Create(b, n) != nullptr, c.physics) << c.doc;
        EXPECT_EQ(CubismModelUserData::Create(b, n) != nullptr, c.userData) << c.doc;
    }
    const std::string pose = R"({"Groups": [[{"Id": "A"}, {"Id": "B", "Link": ["C"]}]]})";
    auto p = CubismPose::Create(Bytes(pose), static_cast<csmSizeInt>(pose.size()));
    CubismModel model;
    model.SetParameterValue(CubismIdOf("B"), 1.0f);
    p->UpdateParameters(&model, 0.1f);
    EXPECT_FLOAT_EQ(model.GetPartOpacity(CubismIdOf("A")), 0.0f);
    EXPECT_FLOAT_EQ(model.GetPartOpacity(CubismIdOf("C")), 1.0f);
}

TEST_F(CubismRuntime, UserModelNeedsANonEmptyMocAndHitsItsCanvas) {
    CubismUserModel user;
    user.LoadModel(nullptr, 0);
    EXPECT_EQ(user.GetModel(), nullptr);
    EXPECT_TRUE(Logged("CubismMoc"));
    const csmByte moc[] = {1};
    user.LoadModel(moc, 1);
    ASSERT_NE(user.GetModel(), nullptr);
    user.SetCanvasPixels(100.0f, 200.0f); // 1 x 2 units, scaled to 2 units tall: x in [-0.5, 0.5]
    EXPECT_TRUE(user.IsHit(CubismIdOf("HitArea"), 0.4f, 0.9f));
    EXPECT_FALSE(user.IsHit(CubismIdOf("HitArea"), 0.6f, 0.0f));
    EXPECT_FALSE(user.IsHit(CubismIdOf(""), 0.0f, 0.0f));
}

} // namespace

} // namespace cubism_runtime_test
