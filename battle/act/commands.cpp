#include "battle/act/commands.h"

#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/actor/effect_table.h"
#include "battle/interface/actor/singly.h"
#include "battle/interface/actor/steps.h"
#include "battle/interface/puppet/locater_t.h"
#include "battle/interface/interface_t.h"
#include "scene/driver.h"
#include "qlib/HookRegistry.h"

#include <cstdio>

namespace quillon::battle::act {

namespace {

trace_hook_t* g_trace = nullptr;

// Argument text for the trace, built only while a hook listens.
class args_t {
  public:
    args_t& operator()(double v) {
        char b[40];
        std::snprintf(b, sizeof b, "%.9g", v);
        return add(b);
    }
    args_t& operator()(int32_t v) { return add(std::to_string(v)); }
    args_t& operator()(bool v) { return add(v ? "true" : "false"); }
    args_t& operator()(stratum::grid_point p) {
        return add("(" + std::to_string(p.x) + " " + std::to_string(p.y) + ")");
    }
    args_t& operator()(const stratum::grid_rect& r) {
        return add("(" + std::to_string(r.low.x) + " " + std::to_string(r.low.y) + " " +
                   std::to_string(r.high.x) + " " + std::to_string(r.high.y) + ")");
    }
    args_t& operator()(const stratum::float_point& p) {
        char b[64];
        std::snprintf(b, sizeof b, "(%.6g %.6g)", double(p.x), double(p.y));
        return add(b);
    }
    args_t& operator()(const char* text) { return add(std::string("\"") + (text ? text : "") + "\""); }
    // A watched or held object: whether there is one.
    args_t& held(bool present) { return add(present ? "token" : "none"); }
    args_t& count(size_t n) { return add("[" + std::to_string(n) + "]"); }
    std::string text;

  private:
    args_t& add(const std::string& s) {
        if (!text.empty())
            text += ", ";
        text += s;
        return *this;
    }
};

driver::node_ptr commands_traced(const char* name, const args_t& args, driver::node_ptr node) {
    if (g_trace)
        g_trace->made(name, args.text, node);
    return node;
}

using stratum::grid_point;

} // namespace

void set_trace_hook_for_testing(trace_hook_t* hook) {
    g_trace = hook;
}
QUILLON_HOOK("battle", "set_trace_hook_for_testing", g_trace, g_trace = nullptr);

trace_hook_t* trace_hook() {
    return g_trace;
}

namespace cmd {

#define COMMANDS_TRACE_ARGS(...) (g_trace ? args_t() __VA_ARGS__ : args_t())

driver::node_ptr wait_time(const interface_t& iface, double seconds) {
    return commands_traced("wait_time", COMMANDS_TRACE_ARGS((seconds)), iface.wait_time(seconds));
}

driver::node_ptr wait_watch(const interface_t& iface, const std::weak_ptr<const void>& watched) {
    return commands_traced("wait_watch", COMMANDS_TRACE_ARGS(.held(!watched.expired())),
                           iface.wait_watch(watched));
}

driver::node_ptr watch(const interface_t& iface, const driver::node_ptr& node) {
    return commands_traced("watch", args_t(), iface.watch(node));
}

driver::node_ptr side_mark(const interface_t& iface, const driver::node_ptr& node) {
    return commands_traced("side_mark", args_t(), iface.side_mark(node));
}

driver::node_ptr push_main(const interface_t& iface, driver::node_ptr node) {
    return iface.driver()->push(std::move(node));
}

driver::node_ptr push_side(const interface_t& iface, driver::node_ptr node) {
    return iface.driver2()->push(std::move(node));
}

driver::node_ptr join_main(const interface_t& iface) {
    return commands_traced("join", args_t(), iface.driver()->join());
}

driver::node_ptr visit_actor_commands(const interface_t& iface, int32_t unit) {
    return commands_traced("visit_actor_commands", COMMANDS_TRACE_ARGS((unit)),
                           iface.visit_actor_commands(unit));
}

driver::node_ptr visit_actor_commands2(const interface_t& iface, int32_t unit) {
    return commands_traced("visit_actor_commands2", COMMANDS_TRACE_ARGS((unit)),
                           iface.visit_actor_commands2(unit));
}

namespace {
args_t unit_list(const std::vector<int32_t>& units) {
    args_t a;
    if (g_trace)
        for (int32_t u : units)
            a(u);
    return a;
}
} // namespace

driver::node_ptr visit_actors_commands(const interface_t& iface, const std::vector<int32_t>& units) {
    return commands_traced("visit_actors_commands", unit_list(units), iface.visit_units_commands(units));
}

driver::node_ptr visit_actors_commands2(const interface_t& iface, const std::vector<int32_t>& units) {
    return commands_traced("visit_actors_commands2", unit_list(units),
                           iface.visit_units_commands2(units.data(), units.size(), sizeof(int32_t)));
}

driver::node_ptr callback(const interface_t& iface, std::shared_ptr<void> held) {
    const bool present = bool(held);
    return commands_traced("callback", COMMANDS_TRACE_ARGS(.held(present)), iface.callback(std::move(held)));
}

driver::node_ptr shake(const interface_t& iface, float amplitude, double duration) {
    return commands_traced("shake", COMMANDS_TRACE_ARGS((double(amplitude))(duration)),
                           iface.shake(amplitude, duration));
}

driver::node_ptr se_named(const interface_t& iface, const basic_string_t<char>& name, float volume) {
    std::u16string wide;
    for (const char* c = name.c_str(); c && *c; ++c)
        wide += char16_t(static_cast<unsigned char>(*c));
    return commands_traced("se_named", COMMANDS_TRACE_ARGS((name.c_str())(double(volume))),
                           iface.se_named(basic_string_t<char16_t>(wide.c_str()), volume));
}

driver::node_ptr hold_boost(const interface_t& iface, const std::weak_ptr<const void>& token) {
    // The hold only watches the token; it never changes the object.
    std::weak_ptr<void> watched = std::const_pointer_cast<void>(token.lock());
    return commands_traced("hold_boost", COMMANDS_TRACE_ARGS(.held(!token.expired())),
                           iface.hold_boost(std::move(watched)));
}

driver::node_ptr regard(const interface_t& iface, int32_t unit) {
    return commands_traced("regard", COMMANDS_TRACE_ARGS((unit)), iface.regard(unit));
}

driver::node_ptr end_regard(const interface_t& iface) {
    return commands_traced("end_regard", args_t(), iface.end_regard());
}

driver::node_ptr set_camera_cell(const interface_t& iface, int32_t unit, const grid_rect& area,
                                 double height) {
    return commands_traced("set_camera_cell", COMMANDS_TRACE_ARGS((unit)(area)(height)),
                           iface.set_camera_cell(area, float(height)));
}

driver::node_ptr turn(const interface_t& iface, int32_t unit, int32_t direction, bool lean, bool flag) {
    return commands_traced("turn", COMMANDS_TRACE_ARGS((unit)(direction)(lean)(flag)),
                           iface.turn(unit, direction, lean, flag));
}

driver::node_ptr place_actor(const interface_t& iface, int32_t unit, grid_point cell) {
    return commands_traced("place_actor", COMMANDS_TRACE_ARGS((unit)(cell)), iface.place_actor(unit, cell));
}

driver::node_ptr set_camera_at(const interface_t& iface, int32_t unit, float_point point, double height) {
    return commands_traced("set_camera_at", COMMANDS_TRACE_ARGS((unit)(point)(height)),
                           iface.set_camera_at(point, float(height)));
}

driver::node_ptr set_camera_at_cell(const interface_t& iface, int32_t unit, grid_point cell, double height,
                                    double lag) {
    return commands_traced("set_camera_at_cell", COMMANDS_TRACE_ARGS((unit)(cell)(height)(lag)),
                           iface.set_camera_at_cell(unit, cell, float(height), float(lag)));
}

driver::node_ptr show_dark(const interface_t& iface, float level, int32_t key) {
    return commands_traced("show_dark", COMMANDS_TRACE_ARGS((double(level))(key)),
                           iface.show_dark(level, key));
}

driver::node_ptr music_cue(const interface_t& iface, int32_t cue) {
    return commands_traced("music_cue", COMMANDS_TRACE_ARGS((cue)), iface.music_cue(cue));
}

driver::node_ptr place_actor_at(const interface_t& iface, int32_t unit, float_point point, float height) {
    return commands_traced("place_actor_at", COMMANDS_TRACE_ARGS((unit)(point)(double(height))),
                           iface.place_actor_at(unit, point, height));
}

driver::node_ptr launch(const interface_t& iface, int32_t unit, double rate) {
    return commands_traced("launch", COMMANDS_TRACE_ARGS((unit)(rate)), iface.launch(unit, rate));
}

driver::node_ptr toss(const interface_t& iface, int32_t unit, double height, double duration, double span) {
    return commands_traced("toss", COMMANDS_TRACE_ARGS((unit)(height)(duration)(span)),
                           iface.toss(unit, height, duration, span));
}

driver::node_ptr recipro(const interface_t& iface, int32_t unit, grid_point home, float_point visit,
                         double t0, double t1, double t2) {
    return commands_traced("recipro", COMMANDS_TRACE_ARGS((unit)(home)(visit)(t0)(t1)(t2)),
                           iface.recipro(unit, home, visit, t0, t1, t2));
}

driver::node_ptr stepback(const interface_t& iface, int32_t unit, float_point target, int32_t direction,
                          float amount, double duration) {
    return commands_traced("stepback",
                           COMMANDS_TRACE_ARGS((unit)(target)(direction)(double(amount))(duration)),
                           iface.stepback(unit, target, direction, amount, duration));
}

driver::node_ptr move2(const interface_t& iface, int32_t unit, grid_point cell, int32_t direction,
                       double duration, bool dust, float height) {
    return commands_traced("move2",
                           COMMANDS_TRACE_ARGS((unit)(cell)(direction)(duration)(dust)(double(height))),
                           iface.move2(unit, cell, direction, duration, dust, height));
}

driver::node_ptr step_actor(const interface_t& iface, int32_t unit, grid_point cell, int32_t direction,
                            float height, double time_a, double step_time, double time_b, float factor) {
    // As the act step maps its values: the leg time out, the hold at the far end, the time back, and the
    // factor placing the far end; the bump has no heights.
    return commands_traced("step_actor",
                           COMMANDS_TRACE_ARGS((unit)(cell)(direction)(double(height))(
                               time_a)(step_time)(time_b)(double(factor))),
                           iface.step(unit, cell, direction, factor, time_a, time_b, step_time));
}

driver::node_ptr alpha(const interface_t& iface, int32_t unit, double a, double b, double c, double d) {
    // The alpha timer's values in order: the target, the whole time, the fade in and the fade out.
    return commands_traced("alpha", COMMANDS_TRACE_ARGS((unit)(a)(b)(c)(d)),
                           iface.time_alpha(unit, a, b, c, d));
}

driver::node_ptr scale_actor(const interface_t& iface, int32_t unit, float scale, double seconds) {
    return commands_traced("scale_actor", COMMANDS_TRACE_ARGS((unit)(double(scale))(seconds)),
                           iface.scale(unit, scale, seconds));
}

driver::node_ptr actor_effect(const interface_t& iface, int32_t row, int32_t unit) {
    return commands_traced("actor_effect", COMMANDS_TRACE_ARGS((row)(unit)), iface.actor_effect(row, unit));
}

driver::node_ptr waits_watch(const interface_t& iface, const std::vector<driver::node_ptr>& nodes) {
    std::vector<std::weak_ptr<const void>> watched;
    for (const driver::node_ptr& n : nodes)
        watched.emplace_back(std::shared_ptr<const void>(n));
    return commands_traced("waits_watch", args_t().count(nodes.size()),
                           iface.waits_watch(std::move(watched)));
}

driver::node_ptr subside(const interface_t& iface, int32_t unit, double limit) {
    return commands_traced("subside", COMMANDS_TRACE_ARGS((unit)(limit)), iface.subside(unit, limit));
}

driver::node_ptr run(const interface_t& iface, int32_t unit, grid_point cell, double seconds_per_cell) {
    return commands_traced("run", COMMANDS_TRACE_ARGS((unit)(cell)(seconds_per_cell)),
                           iface.run(unit, cell, seconds_per_cell));
}

driver::node_ptr motion(const interface_t& iface, int32_t unit, int32_t motion_id,
                        const std::weak_ptr<const void>& watch, std::shared_ptr<void> keep, bool flag) {
    // The watched token owns the standing motion; the kept object replaces the actor's one-shot holders;
    // the flag forbids sharing an equal request.
    const bool kept = bool(keep);
    return commands_traced("motion",
                           COMMANDS_TRACE_ARGS((unit)(motion_id).held(!watch.expired()).held(kept)(flag)),
                           iface.motion(unit, motion_id, watch, flag, std::move(keep)));
}

double motion_length(const interface_t& iface, int32_t unit, const char* name) {
    return iface.motion_length(unit, name);
}

driver::node_ptr footer(const interface_t& iface, int32_t unit, const basic_string_t<char16_t>& text) {
    return commands_traced("footer", COMMANDS_TRACE_ARGS((unit)), iface.footer(unit, text));
}

driver::node_ptr take_along(const interface_t& iface, int32_t unit, std::shared_ptr<Interface::warp_t> warp,
                            std::shared_ptr<void> token) {
    // The hand-over is the actor's warp, held until the token goes.
    return commands_traced("take_along", COMMANDS_TRACE_ARGS((unit)),
                           iface.warp(unit, std::move(warp), std::move(token)));
}

driver::node_ptr step(const interface_t& iface, int32_t unit, const grid_rect& area, int32_t direction,
                      const Interface::step_placement_t* data, float distance, double time_a,
                      double step_time, double time_b, std::shared_ptr<Interface::warp_t> warp, float lean,
                      float height) {
    // The act step's values on the actor's step: distance and height are the two legs' heights, time_a and
    // time_b their durations, the step time the hold at the far end, and lean how far out the far end lies.
    args_t a;
    if (g_trace)
        a(unit)(area)(direction)(data != nullptr)(double(distance))(time_a)(step_time)(time_b).held(
            bool(warp))(double(lean))(double(height));
    return commands_traced("step", a,
                           iface.step(unit, area.low, direction, data, distance, height, time_a, time_b, lean,
                                      std::move(warp), nullptr, step_time));
}

driver::node_ptr step_at(const interface_t& iface, int32_t unit, const grid_rect& area, int32_t direction,
                         const Interface::step_placement_t* data, float distance, double time_a,
                         double step_time, double time_b, std::shared_ptr<Interface::warp_t> warp,
                         float_point aim, float height) {
    args_t a;
    if (g_trace)
        a(unit)(area)(direction)(data != nullptr)(double(distance))(time_a)(step_time)(time_b).held(
            bool(warp))(aim)(double(height));
    return commands_traced("step_at", a,
                           iface.step(unit, area.low, direction, data, distance, height, time_a, time_b, 0.0f,
                                      std::move(warp), &aim, step_time));
}

driver::node_ptr motion_by_id(const interface_t& iface, int32_t unit, int32_t motion_id, double seconds,
                              std::shared_ptr<void> token) {
    const bool held = bool(token);
    return commands_traced("motion_by_id", COMMANDS_TRACE_ARGS((unit)(motion_id)(seconds).held(held)),
                           iface.play_motion(unit, motion_id, seconds, std::move(token)));
}

driver::node_ptr play_motion(const interface_t& iface, int32_t unit, const char* name, int32_t mode,
                             bool flag, double end_time, std::shared_ptr<void> token) {
    // The mode is the face the motion shows; the flag holds the motion forward.
    const bool held = bool(token);
    return commands_traced("play_motion", COMMANDS_TRACE_ARGS((unit)(name)(mode)(flag)(end_time).held(held)),
                           iface.play_motion(unit, basic_string_t<char>(name ? name : ""), mode, flag,
                                             end_time, std::move(token)));
}

driver::node_ptr stop_motion(const interface_t& iface, int32_t unit) {
    return commands_traced("stop_motion", COMMANDS_TRACE_ARGS((unit)), iface.stop_motion(unit));
}

driver::node_ptr show_actor(const interface_t& iface, int32_t unit, const std::weak_ptr<const void>& token) {
    // An instant show that fades back when the token goes, in front of the hides of style 0 and below.
    return commands_traced("show_actor", COMMANDS_TRACE_ARGS((unit).held(!token.expired())),
                           iface.show(unit, token, true, false, 0));
}

driver::node_ptr make_actor_callback(const interface_t& iface, int32_t unit, std::shared_ptr<void> object) {
    const bool held = bool(object);
    return commands_traced("make_actor_callback", COMMANDS_TRACE_ARGS((unit).held(held)),
                           Interface::make_actor_callback(iface.implement, unit, std::move(object)));
}

driver::node_ptr se(const interface_t& iface, const char16_t* name, float volume) {
    std::string narrow;
    for (const char16_t* c = name; c && *c; ++c)
        narrow += char(*c);
    return commands_traced("se", COMMANDS_TRACE_ARGS((narrow.c_str())(double(volume))),
                           iface.se(name, volume));
}

driver::node_ptr speak(const interface_t& iface, int32_t unit_type, int32_t speech) {
    return commands_traced("speak", COMMANDS_TRACE_ARGS((unit_type)(speech)), iface.speak(unit_type, speech));
}

driver::node_ptr play_effect(const interface_t& iface, int32_t singly_id, const grid_rect& source,
                             std::vector<unit_area_entry_t> units) {
    args_t a;
    if (g_trace) {
        a(singly_id)(source);
        for (const unit_area_entry_t& u : units)
            a(u.unit)(u.area);
    }
    return commands_traced("play_effect", a, iface.play_singly_list(singly_id, source, std::move(units)));
}

effect_times_t effect_timing(const interface_t& iface, int32_t effect_id, const grid_rect& area,
                             float_point origin) {
    (void)iface;
    // The start, the second time and the end are the row's first, second and fourth times.
    const std::array<double, 4> times = Interface::effect_times(effect_id, area, origin);
    return {times[0], times[1], times[3]};
}

driver::node_ptr preload_request(const interface_t& iface, std::vector<int32_t> races) {
    args_t a;
    if (g_trace)
        for (int32_t r : races)
            a(r);
    Interface::implement_t* implement = iface.implement;
    return commands_traced("preload_request", a, iface.callback([implement, races = std::move(races)] {
        if (implement)
            implement->preload(races);
    }));
}

driver::node_ptr play_singly(const interface_t& iface, int32_t singly_id, const grid_rect& source,
                             int32_t unit, const grid_rect& target) {
    return commands_traced("play_singly", COMMANDS_TRACE_ARGS((singly_id)(source)(unit)(target)),
                           iface.play_singly(singly_id, source, unit, target));
}

driver::node_ptr effect_command(const interface_t& iface, int32_t effect_id, const effect_origin_t& origin,
                                int32_t direction, std::vector<float_point> sources,
                                std::vector<float_point> targets, std::vector<grid_point> extras,
                                std::shared_ptr<void> locater) {
    args_t a;
    if (g_trace) {
        a(effect_id)(origin.area)(origin.row_id)(int32_t(origin.group))(direction);
        for (const float_point& p : sources)
            a(p);
        a.count(targets.size()).count(extras.size()).held(bool(locater));
    }
    // The origin record: the area, the unit type as the race and the group word's bytes as the unit flags.
    Interface::effect_origin_t from;
    from.rect = origin.area;
    from.race = origin.row_id;
    for (size_t i = 0; i < from.flags.size(); ++i)
        from.flags[i] = uint8_t(origin.group >> (8 * i));
    Interface::effect_targets_t to;
    to.points = std::move(sources);
    to.second_points = std::move(targets);
    to.cells = std::move(extras);
    Interface::point_adjuster_t follow;
    if (locater)
        follow = [held = std::static_pointer_cast<puppet::locater_t>(std::move(locater))](D3DXVECTOR3& p) {
            if (const D3DXVECTOR3* at = held->position())
                p = *at;
        };
    return commands_traced("effect_command", a,
                           iface.play_effect(effect_id, from, direction, to, std::move(follow)));
}

#undef COMMANDS_TRACE_ARGS

} // namespace cmd

} // namespace quillon::battle::act
