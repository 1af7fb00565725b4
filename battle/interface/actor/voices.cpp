#include "battle/interface/actor/voices.h"

#include "app/Volume.h"
#include "battle/interface/commands.h"
#include "battle/interface/core_keep.h"
#include "battle/interface/interface_t.h"
#include "qlib/SystemTimer.h"
#include "scene/core.h"
#include "qlib/HookRegistry.h"

#include <algorithm>

namespace quillon::Interface {

namespace {

constexpr double kLinePause = 0.25;

std::shared_ptr<sound_services_t>& installed_services() {
    static std::shared_ptr<sound_services_t> services;
    return services;
}

std::map<int32_t, double>& line_times() {
    static std::map<int32_t, double> times;
    return times;
}

std::weak_ptr<speak_t>& live_queue() {
    static std::weak_ptr<speak_t> queue;
    return queue;
}

bool voices_audible() {
    return sound::se_level(sound::g_voice_level) > 0;
}

int32_t speaker_of(const sound::voice_t& request) {
    return int32_t(request.id);
}

bool waits(const speak_t* queue, int32_t speaker, double now) {
    if (next_line_time(speaker) > now)
        return true;
    if (!queue)
        return false;
    auto found = queue->queues.find(speaker);
    return found != queue->queues.end() && !found->second.empty();
}

// A line has started: the speaker pauses, a cheer sounds, and a reply is spoken.
void line_started(core::core_t* core, int32_t speaker, int32_t kind,
                  const std::shared_ptr<sound::buffer_t>& line, const reply_table_t& replies) {
    sound_services_t& services = sound_services();
    services.refresh_volume(line);
    double& next = line_times()[speaker];
    next = std::max(next, services.now() + kLinePause);
    if (kind == 33 || kind == 34)
        services.play_sound(u"sc025");
    auto reply = replies.find(voice_reply_t{kind, 0, 0});
    if (reply == replies.end())
        return;
    line_times()[reply->speaker] = line_times()[speaker];
    sound::voice_t answer;
    answer.id = uint16_t(reply->speaker);
    answer.kind = reply->kind;
    speak_one(core, answer, {});
}

void choose_and_start(core::core_t* core, const std::vector<sound::voice_t>& requests,
                      const reply_table_t& replies) {
    const sound::speak_result_t played = sound_services().choose(requests);
    if (played.buffer)
        line_started(core, played.id, played.kind, played.buffer, replies);
}

} // namespace

bool is_throttled_voice(int32_t kind) {
    return kind == 2 || kind > 14;
}

// ---- the sound services ----

double sound_services_t::now() {
    return SystemTimer::now();
}

std::shared_ptr<sound::buffer_t> sound_services_t::play_line(const sound::voice_t& request) {
    return sound::play_voice(request, 1.0f, 0.0f);
}

sound::speak_result_t sound_services_t::choose(const std::vector<sound::voice_t>& requests) {
    return sound::speak(requests, 1.0f, 0.0f);
}

void sound_services_t::refresh_volume(const std::shared_ptr<sound::buffer_t>& line) {
    if (line)
        line->effective_gain(1.0f);
}

void sound_services_t::play_sound(const char16_t* name) {
    sound::play(name, 1.0f);
}

sound_services_t& sound_services() {
    static sound_services_t defaults;
    const std::shared_ptr<sound_services_t>& services = installed_services();
    return services ? *services : defaults;
}

void set_sound_services_for_testing(std::shared_ptr<sound_services_t> services) {
    installed_services() = std::move(services);
}
QUILLON_HOOK("battle", "set_sound_services_for_testing", installed_services(),
             installed_services() = nullptr);

double next_line_time(int32_t speaker) {
    const std::map<int32_t, double>& times = line_times();
    auto found = times.find(speaker);
    return found == times.end() ? 0.0 : found->second;
}

void reset_next_line_times() {
    line_times().clear();
}

// ---- the queue ----

std::shared_ptr<speak_t> speak_t::current() {
    std::shared_ptr<speak_t> queue = live_queue().lock();
    return queue && queue->owner ? queue : nullptr;
}

std::shared_ptr<speak_t> speak_t::get_or_create(core::core_t* core) {
    if (std::shared_ptr<speak_t> queue = current())
        return queue;
    auto made = std::make_shared<speak_t>(core);
    keep_in_core(core, made);
    live_queue() = made;
    return made;
}

void speak_t::advance(const inputter::state_t&) {
    const double now = sound_services().now();
    for (auto it = queues.begin(); it != queues.end();) {
        const int32_t speaker = it->first;
        while (!it->second.empty() && !(next_line_time(speaker) > now)) {
            group_t group = std::move(it->second.front());
            it->second.pop_front();
            choose_and_start(core, group.requests, group.replies);
        }
        if (it->second.empty())
            it = queues.erase(it);
        else
            ++it;
    }
    if (queues.empty())
        suicide(); // `this` may be gone from here on
}

void speak_one(core::core_t* core, const sound::voice_t& request, const reply_table_t& replies) {
    if (request.id == 0 || request.kind == 0)
        return;
    const int32_t speaker = speaker_of(request);
    if (is_throttled_voice(request.kind)) {
        std::shared_ptr<speak_t> queue = speak_t::get_or_create(core);
        if (waits(queue.get(), speaker, sound_services().now())) {
            queue->queues[speaker].push_back({{request}, replies});
            return;
        }
    }
    if (!voices_audible())
        return;
    if (std::shared_ptr<sound::buffer_t> line = sound_services().play_line(request))
        line_started(core, speaker, request.kind, line, replies);
}

void speak_group(core::core_t* core, const std::vector<sound::voice_t>& requests,
                 const reply_table_t& replies) {
    std::vector<sound::voice_t> immediate;
    std::map<int32_t, std::vector<sound::voice_t>> throttled;
    for (const sound::voice_t& request : requests) {
        if (is_throttled_voice(request.kind))
            throttled[speaker_of(request)].push_back(request);
        else
            immediate.push_back(request);
    }
    if (!immediate.empty())
        choose_and_start(core, immediate, replies);
    if (throttled.empty())
        return;
    std::shared_ptr<speak_t> queue = speak_t::get_or_create(core);
    for (auto& [speaker, group] : throttled) {
        if (waits(queue.get(), speaker, sound_services().now()))
            queue->queues[speaker].push_back({std::move(group), replies});
        else
            choose_and_start(core, group, replies);
    }
}

// ---- the handle's operations ----

driver::node_ptr interface_t::speak(int32_t speaker, int32_t kind, reply_table_t replies) const {
    core::core_t* c = core;
    return std::make_shared<callback_t>(implement, [c, speaker, kind, replies = std::move(replies)] {
        if (speaker == 0 || kind == 0)
            return;
        sound::voice_t request;
        request.id = uint16_t(speaker);
        request.kind = kind;
        speak_one(c, request, replies);
    });
}

driver::node_ptr interface_t::speak_voices(std::vector<sound::voice_t> voices, reply_table_t replies) const {
    core::core_t* c = core;
    auto shared = std::make_shared<const std::vector<sound::voice_t>>(std::move(voices));
    return std::make_shared<callback_t>(implement, [c, shared, replies = std::move(replies)] {
        if (shared)
            speak_group(c, *shared, replies);
    });
}

} // namespace quillon::Interface
