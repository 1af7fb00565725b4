// The records built from the puppet data file "btPuppet": motions with their parts, events and timing marks,
// locater names and anchors, the trail edge and trail parameters, the face table, and the shared data that
// holds every puppet's record by kind and name.
#pragma once

#include "qlib/basic_string.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quillon::puppet {

class event_t;

using narrow_t = basic_string_t<char>;   // motion, animation, locater and material names
using wide_t = basic_string_t<char16_t>; // puppet, texture and sound names

// A face number: the position of the face in the puppet's face table; 5 is the default face.
using face_id = int32_t;

// Part flag bits.
enum : uint32_t {
    part_timed = 0x1,      // lasts `time` seconds
    part_counted = 0x2,    // plays its animation `count` times
    part_start = 0x4,      // starts the animation at `start`
    part_animation = 0x8,  // plays the holder animation `name` (else the step stops the holder)
    part_blend = 0x10,     // `blend` was given
    part_end = 0x80000000, // the end marker of a schedule
};

// One step of a motion. A part that sets both the time and the count bit keeps both values, each read where
// the schedule needs it.
struct anime_part_t {
    uint32_t flags = 0;
    double time = 0.0;
    uint32_t count = 0;
    double start = 0.0;
    double blend = std::numeric_limits<double>::quiet_NaN();
    narrow_t name; // upper-cased holder animation name
};

// A motion as read, before it is first resolved into a schedule.
struct anime_source_t {
    std::shared_ptr<std::vector<anime_part_t>> parts;
    double mark_l = 0.0;
    double mark_h = 0.0;
    double mark_d = std::numeric_limits<double>::quiet_NaN();
    bool has_marks = false;
};

// The timing block of a motion: its marks (timing anchors, seconds) and its length.
struct anime_timing_t {
    double mark_l = 0.0;
    double mark_h = 0.0;
    double mark_d = 0.0;
    double length = 0.0;
    bool has_marks = false;
};

// One motion of one puppet.
struct anime_inf_t {
    anime_inf_t();
    ~anime_inf_t();
    anime_inf_t(const anime_inf_t&) = delete;
    anime_inf_t& operator=(const anime_inf_t&) = delete;

    std::unique_ptr<anime_source_t> source; // consumed when the motion is first resolved
    std::map<double, anime_part_t> schedule;
    std::multimap<double, std::unique_ptr<event_t>> events; // equal times in file order
    anime_timing_t timing;
    float forward_override = std::numeric_limits<float>::quiet_NaN();
};

// The parameters of a trail started by a motion event.
struct locus_param_t {
    double duration = std::numeric_limits<double>::max();
    uint32_t colour = 0xFFFFFFFF; // its alpha byte comes from `alpha`
    float alpha = 1.0f;
    uint32_t fade_easing = 20;
    double fade_time = 0.5;
    uint32_t shrink_easing = 20;
    double shrink_time = 0.5;
    float end_width = 1.0f;
    uint32_t sample_rate = 60; // at least 1
    wide_t texture;            // empty: the trail edge's texture
    int32_t uv_mode = 0;
    bool has_uv_mode = false;
    float uv_scale = 1.0f;
    bool has_uv_scale = false;
};

// The two locaters a trail runs between, with its default texture.
struct locus_edge_t {
    wide_t texture;
    int32_t uv_mode = 0;
    int32_t first = -1;
    int32_t second = -1;
};

struct face_frame_t {
    double duration = 0.0;
    int32_t texture = -1; // index into the animation's names
};

struct face_anime_t {
    std::vector<wide_t> textures;
    std::vector<face_frame_t> frames;
};

// One face: nothing, a texture, or an animation.
struct face_entry_t {
    enum kind_t : uint8_t { none = 0, texture = 1, animation = 2 };
    kind_t kind = none;
    wide_t name;
    std::unique_ptr<face_anime_t> anime;
};

struct face_table_t {
    std::vector<face_entry_t> faces; // indexed by face_id
    narrow_t material;
};

using motion_map_t = std::unordered_map<narrow_t, std::shared_ptr<anime_inf_t>>;

// One puppet's record.
struct puppet_data_t {
    motion_map_t motions;
    motion_map_t once_cache; // one-step motions made for names without data, played once
    motion_map_t loop_cache; // the same, played on without end
    int32_t is_sprite = 0;   // the sprite holder's naming of directional variants
    int32_t is_model = 0;    // the model holder's load flag
    std::vector<narrow_t> locater_names;
    std::vector<int32_t> shadow_anchors;
    std::unique_ptr<locus_edge_t> locus_edge;
    std::unique_ptr<std::vector<int32_t>> accessory_anchors;
    std::unique_ptr<face_table_t> faces;
};

using name_map_t = std::unordered_map<wide_t, puppet_data_t>;
// Every puppet by kind (a character code: 'M', 'S', 'E', ...) and then by name.
using kind_map_t = std::map<int32_t, name_map_t>;

// The loaded puppet data, shared by every puppet alive.
struct shared_t {
    kind_map_t kinds;
};

} // namespace quillon::puppet
