// A puppet body for the puppet tests: it knows a set of animations with their lengths, notes every play,
// stop and transform as text, and counts its turns.
#pragma once

#include "battle/interface/puppet/holder_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "scene/render_nodes.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace puppettest {

class RecordingHolder : public quillon::puppet::holder_t {
  public:
    using narrow_t = quillon::puppet::narrow_t;

    static std::string Num(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }

    void collect(std::vector<std::shared_ptr<const void>>&) override {}
    std::unique_ptr<holder_t> clone() override {
        if (!clonable)
            return nullptr;
        auto copy = std::make_unique<RecordingHolder>();
        copy->lengths = lengths;
        copy->rate = rate;
        return copy;
    }
    double motion_length(const narrow_t& name) override {
        auto it = lengths.find(name.c_str());
        return it == lengths.end() ? 0.0 : it->second;
    }
    double exact_motion_length(const narrow_t& name) override { return motion_length(name); }
    bool play(const narrow_t& name, double blend, bool random_start) override {
        log.push_back("play " + std::string(name.c_str()) + (random_start ? " random" : "") +
                      (blend == blend ? " blend " + Num(blend) : ""));
        return playing = lengths.count(name.c_str()) > 0;
    }
    bool play_range(const narrow_t& name, double, double start) override {
        log.push_back("range " + std::string(name.c_str()) + " " + Num(start));
        return playing = lengths.count(name.c_str()) > 0;
    }
    bool play_loop(const narrow_t& name, double, double start, int32_t count) override {
        log.push_back("loop " + std::string(name.c_str()) + " " + Num(start) + " x" + std::to_string(count));
        return playing = lengths.count(name.c_str()) > 0;
    }
    void stop() override {
        log.push_back("stop");
        playing = false;
    }
    int32_t frame_rate() override { return rate; }
    void turn(double dt) override {
        ++turns;
        turned += dt;
    }
    void update_transform(const quillon::render::param_t*, const D3DXVECTOR3& position,
                          const D3DXVECTOR2& scale, float tilt, float pivot, float marker,
                          D3DCOLOR colour) override {
        ++transforms;
        last_position = position;
        last_scale = scale;
        last_tilt = tilt;
        last_pivot = pivot;
        last_marker = marker;
        last_colour = colour;
    }
    void render(const quillon::render::param_t& context, int32_t alpha,
                quillon::puppet::render_param_t*) override {
        log.push_back("render " + std::to_string(context.pass) + " alpha " + std::to_string(alpha));
    }

    // The plays and stops since the last call, joined by "; ".
    std::string Plays() {
        std::string out;
        for (const std::string& line : log)
            if (line.rfind("render", 0) != 0)
                out += (out.empty() ? "" : "; ") + line;
        log.clear();
        return out;
    }

    std::map<std::string, double> lengths{{"STAND", 1.0}, {"BASIC", 2.0}};
    int32_t rate = 0;
    bool clonable = true;
    std::vector<std::string> log;
    int turns = 0;
    double turned = 0.0;
    int transforms = 0;
    D3DXVECTOR3 last_position{0, 0, 0};
    D3DXVECTOR2 last_scale{0, 0};
    float last_tilt = 0, last_pivot = 0, last_marker = 0;
    D3DCOLOR last_colour = 0;
};

// Puppets made while it lives get a recording body (reachable through Of). The animations set for its bodies
// are forgotten with it.
class RecordingHolders {
  public:
    RecordingHolders() { quillon::puppet::set_holder_maker_for_testing(&Make); }
    ~RecordingHolders() {
        quillon::puppet::set_holder_maker_for_testing(nullptr);
        Lengths().clear();
    }
    static RecordingHolder& Of(quillon::puppet::implement_t& puppet) {
        return dynamic_cast<RecordingHolder&>(*puppet.holder);
    }
    // The animations the next bodies know.
    static std::map<std::string, double>& Lengths() {
        static std::map<std::string, double> lengths;
        return lengths;
    }

  private:
    static std::unique_ptr<quillon::puppet::holder_t> Make(int32_t, const quillon::puppet::wide_t&, bool,
                                                           int32_t, int32_t, quillon::puppet::implement_t*) {
        auto holder = std::make_unique<RecordingHolder>();
        if (!Lengths().empty())
            holder->lengths = Lengths();
        return holder;
    }
};

} // namespace puppettest
