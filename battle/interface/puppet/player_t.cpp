// The puppet's motions: passive requests in their priority queue, the motion player with its part callback,
// the resolution of a motion name into a timed schedule, and one-shot play.
#include "battle/interface/puppet/event_t.h"
#include "battle/interface/puppet/face_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/model_t.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace quillon::puppet {

namespace {

constexpr double kPlayerTInfinity = std::numeric_limits<double>::infinity();

double or_zero(double v) {
    return std::isnan(v) ? 0.0 : v;
}

// The time a holder animation takes, counted c times (a start position counts from there).
double animation_duration(holder_t* holder, const anime_part_t& part, int64_t count) {
    const double length = holder ? holder->motion_length(part.name) : 0.0;
    if (!(part.flags & part_start))
        return double(count) * length;
    double start = part.start;
    int32_t c = int32_t(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
    wrap_loop_start(start, c, length);
    return c > 0 ? double(c - 1) * length + (length - start) : 0.0;
}

// Inserts at t, raised above the last entry when it would not come after it; returns the time used.
double insert_at(std::map<double, anime_part_t>& schedule, double t, const anime_part_t& part) {
    if (!schedule.empty() && !(t > schedule.rbegin()->first))
        t = std::nextafter(schedule.rbegin()->first, kPlayerTInfinity);
    schedule.emplace(t, part);
    return t;
}

void build_schedule(std::map<double, anime_part_t>& schedule, const std::vector<anime_part_t>& parts,
                    holder_t* holder) {
    double t = 0.0;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const anime_part_t& part = parts[i];
        t = insert_at(schedule, t, part);
        if (part.flags & part_timed)
            t += part.time;
        else if (part.flags & part_animation)
            t += animation_duration(holder, part, (part.flags & part_counted) ? int64_t(part.count) : 1);
        else
            t += (part.flags & 0xFFFF0000u) ? 0.0 : 0.5;
    }
    if (!parts.empty()) {
        const anime_part_t& last = parts.back();
        t = insert_at(schedule, t, last);
        if (!(last.flags & (part_timed | part_counted)))
            t = kPlayerTInfinity;
        else if (!(last.flags & part_timed) && (last.flags & part_counted) && (last.flags & part_animation))
            t += animation_duration(holder, last, int64_t(last.count));
        else if (last.flags & part_timed)
            t += last.time;
    }
    anime_part_t marker;
    marker.flags = part_end;
    marker.time = std::numeric_limits<double>::quiet_NaN();
    insert_at(schedule, t, marker);
}

bool same_request(const implement_t::passive_t& a, const implement_t::passive_t& b) {
    return a.restart == b.restart && a.face == b.face && a.face_flag == b.face_flag &&
           a.priority == b.priority && a.repeat == b.repeat && a.name == b.name && !a.attachment &&
           !b.attachment;
}

} // namespace

// ---- passive requests ----

std::shared_ptr<void> implement_t::request_passive(const narrow_t& name,
                                                   const passive_attachment_t* attachment, int32_t priority,
                                                   bool repeat, bool no_reuse, face_id face, bool face_flag) {
    if (name.empty())
        return std::make_shared<int32_t>(0);
    if (!no_reuse)
        for (const std::weak_ptr<passive_t>& queued : passives)
            if (std::shared_ptr<passive_t> live = queued.lock())
                if (live->repeat == repeat && live->priority == priority && live->name == name)
                    return live;
    auto request = std::make_shared<passive_t>();
    request->name = name;
    request->face = face;
    request->face_flag = face_flag;
    if (attachment)
        request->attachment = attachment->copy();
    request->priority = priority;
    request->repeat = repeat;
    request->restart = repeat;
    passives.push_front(request);
    queue_dirty = true;
    if (!player || !player->hold)
        refresh_passives(false);
    return request;
}

void implement_t::refresh_passives(bool force) {
    // A motion that ends the moment it starts would restart itself without end: its refresh stops there.
    if (refresh_depth_ > 8)
        return;
    ++refresh_depth_;
    struct depth_t {
        int32_t& d;
        ~depth_t() { --d; }
    } depth_guard{refresh_depth_};

    if (player)
        player->hold = false;
    if (queue_dirty) {
        queue_dirty = false;
        std::erase_if(passives, [](const std::weak_ptr<passive_t>& p) { return p.expired(); });
        std::stable_sort(passives.begin(), passives.end(), [](const auto& a, const auto& b) {
            return a.lock()->priority > b.lock()->priority;
        });
    }
    std::shared_ptr<passive_t> current = current_passive.lock();
    for (size_t i = 0; i < passives.size();) {
        std::shared_ptr<passive_t> entry = passives[i].lock();
        if (!entry) {
            passives.erase(passives.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (current && !force && (entry == current || same_request(*entry, *current)))
            return;
        anime_inf_t& motion = find_motion(entry->name, true);
        player = std::make_shared<player_t>(motion, false, entry->repeat, entry->restart, entry, 0.0);
        if (start_motion(motion, entry->face, entry->face_flag)) {
            current_passive = entry;
            return;
        }
        // The start may have changed the queue: find the entry again before dropping it.
        auto it = std::find_if(passives.begin(), passives.end(),
                               [&](const std::weak_ptr<passive_t>& p) { return p.lock() == entry; });
        if (it == passives.end())
            continue;
        i = size_t(it - passives.begin());
        passives.erase(it);
    }
    player.reset();
    if (holder)
        holder->stop();
    current_passive.reset();
}

// ---- motions ----

anime_inf_t& implement_t::find_motion(const narrow_t& name, bool loop) {
    std::shared_ptr<anime_inf_t> motion;
    auto own = record->motions.find(name);
    if (own != record->motions.end())
        motion = own->second;
    if (!motion || (motion->source && !motion->source->parts)) {
        const name_map_t& kind_records = shared->kinds[kind];
        auto fallback = kind_records.find(wide_t());
        if (fallback != kind_records.end()) {
            auto lent = fallback->second.motions.find(name);
            if (lent != fallback->second.motions.end() && lent->second && lent->second->source) {
                std::shared_ptr<anime_inf_t>& slot = record->motions[name];
                if (!slot) {
                    slot = std::make_shared<anime_inf_t>();
                    slot->source = std::make_unique<anime_source_t>();
                }
                if (slot->source)
                    slot->source->parts = lent->second->source->parts;
                motion = slot;
            }
        }
    }
    if (!motion) {
        motion_map_t& cache = loop ? record->loop_cache : record->once_cache;
        auto cached = cache.find(name);
        if (cached != cache.end() && !cached->second) {
            cache.erase(cached);
            cached = cache.end();
        }
        if (cached != cache.end()) {
            motion = cached->second;
        } else {
            motion = std::make_shared<anime_inf_t>();
            motion->source = std::make_unique<anime_source_t>();
            anime_part_t part;
            part.flags = loop ? part_animation : (part_animation | part_counted);
            part.count = 1;
            part.name = name;
            motion->source->parts = std::make_shared<std::vector<anime_part_t>>(1, part);
            cache.emplace(name, motion);
        }
    }
    if (motion->source) {
        std::unique_ptr<anime_source_t> source = std::move(motion->source);
        if (source->parts)
            build_schedule(motion->schedule, *source->parts, holder.get());
        motion->timing.length = motion->schedule.empty() ? 0.0 : motion->schedule.rbegin()->first;
        motion->timing.mark_l = source->mark_l;
        motion->timing.mark_h = source->mark_h;
        motion->timing.has_marks = source->has_marks;
        motion->timing.mark_d =
            std::isnan(source->mark_d)
                ? source->mark_h
                : std::max(source->mark_d, std::nextafter(source->mark_h, kPlayerTInfinity));
    }
    return *motion;
}

double implement_t::motion_length(const narrow_t& name) {
    const anime_inf_t& motion = find_motion(name, false);
    return motion.schedule.empty() ? 0.0 : motion.schedule.rbegin()->first;
}

bool implement_t::start_motion(anime_inf_t& motion, face_id face_wanted, bool face_flag) {
    if (face && (face->requested != face_wanted || face->exclusive != face_flag)) {
        face->requested = face_wanted;
        face->exclusive = face_flag;
        face->refresh();
    }
    forward_override = motion.forward_override;
    set_base_in_effect();
    std::shared_ptr<player_t> running = player;
    return running ? running->advance(owner, *this, 0.0) : false;
}

std::pair<bool, const anime_timing_t*> implement_t::play_once(const narrow_t& name, face_id face_wanted,
                                                              bool face_flag, double end_override) {
    anime_inf_t& motion = find_motion(name, false);
    player = std::make_shared<player_t>(motion, true, false, false, std::weak_ptr<passive_t>(), end_override);
    if (!start_motion(motion, face_wanted, face_flag)) {
        refresh_passives(false);
        return {false, &motion.timing};
    }
    if (player && player->hold)
        current_passive.reset();
    return {true, &motion.timing};
}

implement_t::plaied implement_t::play_part(const anime_part_t* part) {
    if (!part) {
        if (player && player->hold) {
            refresh_passives(false);
        } else if (player && player->restart) {
            refresh_passives(true);
        } else {
            player.reset();
            if (holder)
                holder->stop();
        }
        return not_played;
    }
    if (!holder)
        return not_played;
    if (!(part->flags & part_animation)) {
        holder->stop();
        return played;
    }
    const bool random = player && player->random_start;
    bool started;
    if (part->flags & part_counted)
        started = holder->play_loop(part->name, part->blend, (part->flags & part_start) ? part->start : 0.0,
                                    int32_t(std::min<uint32_t>(part->count, INT32_MAX)));
    else if (part->flags & part_start)
        started = holder->play_range(part->name, part->blend, part->start);
    else
        started = holder->play(part->name, part->blend, random);
    return started ? played : not_played;
}

// ---- the player ----

implement_t::player_t::player_t(const anime_inf_t& motion, bool hold, bool random_start, bool restart,
                                const std::weak_ptr<passive_t>& passive, double end_override)
    : end(std::max(or_zero(motion.timing.length), or_zero(end_override))), random_start(random_start),
      hold(hold), passive(passive), restart(restart) {
    for (const auto& [time, part] : motion.schedule)
        schedule.emplace(time, (part.flags & part_end) ? nullptr : &part);
    for (const auto& [time, event] : motion.events)
        events.emplace(time, event.get());
    if (!schedule.empty())
        clock = std::nextafter(std::max(schedule.begin()->first, 0.0), kPlayerTInfinity);
}

bool implement_t::player_t::advance(puppet_t* owner, implement_t& puppet, double t) {
    // The puppet may replace this player while it runs (an event or a part starting another motion).
    std::shared_ptr<player_t> keep = puppet.player;
    clock += t;
    while (!events.empty() && clock >= events.begin()->first) {
        const event_t* event = events.begin()->second;
        events.erase(events.begin());
        event->fire(owner, puppet);
        if (puppet.player.get() != this)
            return false;
    }
    bool result = false;
    while (!schedule.empty()) {
        if (clock < schedule.begin()->first)
            return result;
        const anime_part_t* part = schedule.begin()->second;
        schedule.erase(schedule.begin());
        if (part && puppet.play_part(part) == played)
            result = true;
        if (puppet.player.get() != this)
            return result;
        settled = schedule.empty() || (schedule.size() == 1 && schedule.begin()->first >= DBL_MAX);
        random_start = false;
    }
    if (clock >= end)
        puppet.play_part(nullptr);
    return result;
}

} // namespace quillon::puppet
