// The voice line queue of a battle: which lines play at once and which wait, the per-speaker pause of 0.25 s
// between throttled lines, the queue that holds the waiting ones, and the replies one line draws from
// another speaker.
#pragma once

#include "app/SoundCache.h"
#include "battle/interface/interface_t.h"
#include "scene/nodes.h"
#include "scene/suicider.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace quillon::core {
class core_t;
}

namespace quillon::Interface {

// Kind 2 and every kind above 14 keep their speaker's pause; the others play at once.
bool is_throttled_voice(int32_t kind);

// What the presentation's voice lines and sounds ask of the sound services; tests install their own.
class sound_services_t {
  public:
    virtual ~sound_services_t() = default;
    // Seconds of the program clock.
    virtual double now();
    // Plays the catalogue's line of one request (none when nothing plays).
    virtual std::shared_ptr<sound::buffer_t> play_line(const sound::voice_t& request);
    // Picks one line of several by the catalogue's priorities and plays it.
    virtual sound::speak_result_t choose(const std::vector<sound::voice_t>& requests);
    // Recomputes a playing line's volume from the voice level and its speaker's own volume.
    virtual void refresh_volume(const std::shared_ptr<sound::buffer_t>& line);
    virtual void play_sound(const char16_t* name);
};
// The installed services (null: the sound layer's own).
sound_services_t& sound_services();
void set_sound_services_for_testing(std::shared_ptr<sound_services_t> services);

// The program clock's time before which a speaker starts no throttled line (0 for one never heard).
double next_line_time(int32_t speaker);
// Forgets every speaker's time (tests; the game keeps them for the whole run).
void reset_next_line_times();

// The queue of waiting lines, at most one at a time; it leaves its core once every queue is empty.
class speak_t : public advancer::node_t, public suicider::node_t {
  public:
    struct group_t {
        std::vector<sound::voice_t> requests;
        reply_table_t replies;
    };

    explicit speak_t(core::core_t* core) : advancer::node_t(0), core(core) {}
    void advance(const inputter::state_t& step) override;

    std::map<int32_t, std::deque<group_t>> queues;
    core::core_t* core;

    // The live queue, or a new one registered with the core.
    static std::shared_ptr<speak_t> get_or_create(core::core_t* core);
    // The live queue or null.
    static std::shared_ptr<speak_t> current();
};

// Speaks one request (speaker or kind 0: nothing) or a group, with the reply table.
void speak_one(core::core_t* core, const sound::voice_t& request, const reply_table_t& replies);
void speak_group(core::core_t* core, const std::vector<sound::voice_t>& requests,
                 const reply_table_t& replies);

} // namespace quillon::Interface
