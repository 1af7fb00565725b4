// A battle stage for the presentation's tests and benchmarks: a scene core with a 3D layer and the
// presentation handle on it, "btActor" rows and "btConfig" entries served from memory, and the core's advance
// list and render preparation stepped by hand.
#pragma once

#include "battle/interface/actor/actor_t.h"
#include "battle/interface/interface_t.h"
#include "scene/core.h"
#include "scene/has_3d.h"
#include "tests/support/qlib/DataFixtures.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace battletest {

// The layout of "btActor" rows for testsupport::fld_from_json.
extern const char kActorLayout[];

class ActorStage {
  public:
    // `actor_rows`: a JSON array of rows in kActorLayout; `config`: btConfig entries as JSON texts.
    explicit ActorStage(const std::string& actor_rows, const std::map<uint32_t, std::string>& config = {},
                        const std::string& puppet_json = "{}");
    ~ActorStage();
    ActorStage(const ActorStage&) = delete;
    ActorStage& operator=(const ActorStage&) = delete;

    // One step of the core's advance list.
    void Step(double dt = 0.1, bool live = true, bool forward = true);
    // One frame: the render preparation (hugs place their partners, puppets pose), then a step.
    void Frame(double dt = 0.1, bool live = true);
    // The actor of a unit of a race on a cell, made through the registry.
    std::shared_ptr<quillon::Interface::actor_t> Make(int32_t unit, int32_t race,
                                                      quillon::stratum::grid_point cell = {2, 2},
                                                      int32_t direction = -1, int32_t size = 1,
                                                      bool field_unit = false);

    testsupport::FakeDataFiles files;
    quillon::core::has_3d_t layer;
    std::shared_ptr<quillon::core::core_t> core;
    quillon::Interface::scene_record_t record;
    quillon::Interface::interface_t handle;
};

} // namespace battletest
