// The sound cache, play by name and the voice catalogue.
#include "app/SoundCache.h"

#include "app/SoundDecoder.h"
#include "app/Volume.h"
#include "qlib/FileName.h"
#include "qlib/Lock.h"
#include "qlib/SystemTimer.h"
#include "qlib/log.h"
#include "qlib/qdlDiagnostics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

namespace quillon::sound {

Xorshift::xorshift_t<32> g_random = [] {
    Xorshift::xorshift_t<32> e;
    e.seed_random();
    return e;
}();

namespace {

// The category is part of the key: a voice "*x" and a sound effect "x" are different files.
struct cache_key_t {
    int category;
    basic_string_t<char16_t> name;
    bool operator==(const cache_key_t& o) const { return category == o.category && name == o.name; }
};
struct cache_key_hash {
    size_t operator()(const cache_key_t& k) const { return (size_t)k.name.hash() * 31u + (size_t)k.category; }
};

struct cache_entry_t {
    double last_use = 0.0;
    std::shared_ptr<buffer_t> buffer;
};

struct cache_t {
    CriticalSection lock;
    std::unordered_map<cache_key_t, cache_entry_t, cache_key_hash> entries;
    std::vector<int> priorities; // by kind
};

cache_t& cache() {
    static cache_t* c = new cache_t();
    return *c;
}

character_voice_volume_t g_voice_rule = nullptr;

int default_voice_volume(const WCHAR* name, int) {
    if (!name || !name[0] || name[0] == u'*')
        return 0;
    if (name[0] == u'_')
        return 100;
    return se_level(g_voice_level) > 0 ? 100 : 0;
}

int folder_kind(int category) {
    return category == kVoice ? 10 : 8;
}

// Splits "*name": the other category and the name without the star.
int category_of(const WCHAR*& name, int plain, int starred) {
    if (name && name[0] == u'*') {
        ++name;
        return starred;
    }
    return plain;
}

} // namespace

void set_character_voice_volume(character_voice_volume_t rule) {
    g_voice_rule = rule;
}

int character_voice_volume(const WCHAR* name, int record) {
    return g_voice_rule ? g_voice_rule(name, record) : default_voice_volume(name, record);
}

// --- buffer_t
// -----------------------------------------------------------------------------------------------
buffer_t::~buffer_t() {
    if (data)
        LocalFree(data);
}

float buffer_t::effective_gain(float gain) {
    float f = 0.0f;
    if (gain > 0.0f && !name.empty()) {
        if (category == kSoundEffect) {
            if (se_level(g_sound_level) > 0)
                f = gain;
        } else if (category == kVoice) {
            if (se_level(g_voice_level) > 0) {
                int p = character_voice_volume(name.c_str(), flags & 1);
                if (p > 0)
                    f = gain * (float)p / 100.0f;
            }
        }
    }
    factor = f;
    factor_gain = gain;
    return f;
}

DSSound* buffer_t::make_sound(int bufferFlags, int volume, float f, float pan) {
    DSSound* s = nullptr;
    if (FAILED(DirectSound::CreateBuffer(&s, bufferFlags, &format, data, (unsigned)bytes)) || !s)
        return nullptr;
    if (pan != 0.0f)
        s->buffer->SetPan(pan_from_position(pan));
    s->SetVolume(f != 1.0f ? scale_volume(volume, f) : volume);
    return s;
}

bool buffer_t::play(int level, keep_vector_t* keep, float gain, float pan) {
    if (!data)
        return false;
    float f = (factor_gain == gain && !std::isnan(factor)) ? factor : effective_gain(gain);
    if (!(f > 0.0f))
        return false;
    const int bufferFlags = DSBCAPS_CTRLVOLUME | (pan != 0.0f ? DSBCAPS_CTRLPAN : 0);
    const int volume = level - 10000;
    // Above 1 the sound plays twice at half the factor each, louder than one copy could be.
    const int copies = f > 1.0f ? 2 : 1;
    const float each = f > 1.0f ? f * 0.5f : f;
    bool started = false;
    for (int i = 0; i < copies; ++i) {
        DSSound* s = make_sound(bufferFlags, volume, each, pan);
        if (!s)
            continue;
        if (!keep) {
            started |= SUCCEEDED(s->PlayAndRelease());
        } else if (SUCCEEDED(s->buffer->Play(0, 0, 0))) {
            keep->push_back(std::shared_ptr<DSSound>(s, smart_ptr::t_releaser_t<DSSound>()));
            started = true;
        } else {
            s->Release();
        }
    }
    return started;
}

// --- the cache
// ----------------------------------------------------------------------------------------------
std::shared_ptr<buffer_t> get_buffer(int category, const WCHAR* name, uint8_t flags) {
    if (!name || !name[0])
        return nullptr;
    basic_string_t<char16_t> key = basic_string_t<char16_t>(name).to_upper();
    cache_t& c = cache();
    CriticalSectionLock lock(c.lock);
    cache_entry_t& entry = c.entries[cache_key_t{category, key}];
    if (entry.buffer) {
        entry.last_use = SystemTimer::now();
        return entry.buffer;
    }

    auto buffer = std::make_shared<buffer_t>();
    // A missing or broken file is normal here; only this thread's lines are silenced while it loads.
    const int32_t saved = log_thread_enabled();
    set_log_thread_enabled(0);
    std::u16string path = CreateFileName(folder_kind(category), key.c_str());
    float gain = 1.0f;
    if (category == kVoice && g_voice_power)
        gain = g_voice_power_gain;
    void* data = nullptr;
    unsigned bytes = path.empty() ? 0 : DecodeSoundFile(path.c_str(), &buffer->format, &data, 0, gain);
    set_log_thread_enabled(saved);
    if (bytes == 0 || bytes > (unsigned)std::numeric_limits<int>::max()) {
        if (data)
            LocalFree(data);
        return nullptr;
    }
    buffer->name = key;
    buffer->flags = flags;
    buffer->category = category;
    buffer->data = data;
    buffer->bytes = (int)bytes;
    buffer->duration = buffer->format.nAvgBytesPerSec ? (double)bytes / buffer->format.nAvgBytesPerSec
                                                      : std::numeric_limits<double>::denorm_min();
    entry.last_use = SystemTimer::now();
    entry.buffer = buffer;

    if (c.entries.size() > kCacheEntries) {
        auto oldest = c.entries.begin();
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
            if (it->second.last_use < oldest->second.last_use)
                oldest = it;
        c.entries.erase(oldest);
    }
    return buffer;
}

std::shared_ptr<buffer_t> play(const WCHAR* name, float gain, float pan, keep_vector_t* keep) {
    const int category = category_of(name, kSoundEffect, kVoice);
    const int level = se_level(g_sound_level);
    if (!(gain > 0.0f) || level < 1 || !name || !name[0])
        return nullptr;
    std::shared_ptr<buffer_t> b = get_buffer(category, name, 0);
    if (b && b->play(level, keep, gain, pan))
        return b;
    return nullptr;
}

std::shared_ptr<buffer_t> play_as(int category, const WCHAR* name, uint8_t flags, float gain, float pan) {
    std::shared_ptr<buffer_t> b = get_buffer(category, name, flags);
    if (b && b->play(se_level(g_voice_level), nullptr, gain, pan))
        return b;
    return nullptr;
}

size_t cache_size() {
    CriticalSectionLock lock(cache().lock);
    return cache().entries.size();
}

void reset_cache() {
    {
        CriticalSectionLock lock(cache().lock);
        cache().entries.clear();
        cache().priorities.clear();
    }
    voice_table().invalidate();
}

// --- the voice catalogue
// ------------------------------------------------------------------------------------
voice_table_t& voice_table() {
    static voice_table_t* table = [] {
        // A game whose battles speak no lines ships no catalogue: its absence is no fault to log.
        data::mark_optional_data_file(u"btVoice");
        return new voice_table_t(u"btVoice");
    }();
    return *table;
}

std::u16string voiceinf_t::text(size_t offset, size_t bytes) const {
    std::u16string s;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        char16_t c = fld_detail::le_u16(p_ + offset + i);
        if (c == 0)
            break;
        s += c;
    }
    return s;
}

bool voiceinf_t::playable(float gain) const {
    std::u16string main = main_name();
    const WCHAR* name = main.c_str();
    const int category = category_of(name, kVoice, kSoundEffect);
    if (!(gain > 0.0f) || se_level(g_voice_level) <= 0 || !name[0])
        return false;
    if (category == kSoundEffect)
        return true;
    int p = character_voice_volume(name, flags() & 1);
    return p > 0 && gain * (float)p / 100.0f > 0.0f;
}

std::shared_ptr<buffer_t> voiceinf_t::play(float gain, float pan) const {
    if (!playable(gain))
        return nullptr;
    const float rowGain = gain * (float)volume_percent() / 100.0f;
    auto play_one = [&](const std::u16string& text) -> std::shared_ptr<buffer_t> {
        const WCHAR* name = text.c_str();
        const int category = category_of(name, kVoice, kSoundEffect);
        return play_as(category, name, flags() & 1, rowGain, pan);
    };
    int n = 0;
    for (int alt = 2; alt >= 1; --alt) {
        std::u16string text = alternative(alt);
        if (text.empty())
            continue;
        if (n == 0)
            n = alt + 1;
        if (Xorshift::uniform_below32(g_random, n) != 0)
            if (auto b = play_one(text))
                return b;
    }
    return play_one(main_name());
}

std::shared_ptr<buffer_t> play_voice(const voice_t& request, float gain, float pan) {
    if (request.id == 0 || request.kind == 0 || !(gain > 0.0f) || se_level(g_voice_level) <= 0)
        return nullptr;
    std::optional<voiceinf_t> row = voice_table().find(request.key());
    return row ? row->play(gain, pan) : nullptr;
}

speak_result_t speak(const std::vector<voice_t>& requests, float gain, float pan) {
    speak_result_t result;
    if (requests.empty())
        return result;
    if (requests.size() == 1) {
        result.buffer = play_voice(requests[0], gain, pan);
        if (result.buffer) {
            result.id = requests[0].id;
            result.sub = requests[0].sub;
            result.kind = requests[0].kind;
        }
        return result;
    }
    if (!(gain > 0.0f) || se_level(g_voice_level) < 1)
        return result;
    std::vector<voiceinf_t> rows;
    for (const voice_t& r : requests)
        if (std::optional<voiceinf_t> row = voice_table().find(r.key()))
            rows.push_back(*row);
    auto played = [&](const voiceinf_t& row, std::shared_ptr<buffer_t> b) {
        if (b) {
            result.buffer = std::move(b);
            result.id = row.voice_id();
            result.sub = row.sub_id();
            result.kind = row.kind();
        }
        return result;
    };
    if (rows.empty())
        return result;
    if (rows.size() == 1)
        return played(rows[0], rows[0].play(gain, pan));

    std::vector<int> priorities;
    {
        cache_t& c = cache();
        CriticalSectionLock lock(c.lock);
        if (c.priorities.empty()) {
            int largest = -1;
            for (voiceinf_t row : voice_table())
                largest = std::max(largest, row.kind());
            c.priorities.assign((size_t)(largest + 1), 0);
            for (voiceinf_t row : voice_table())
                if (row.voice_id() == 0 && row.kind() >= 0)
                    c.priorities[(size_t)row.kind()] = row.priority();
        }
        priorities = c.priorities;
    }
    auto priority_of = [&](const voiceinf_t& row) {
        int k = row.kind();
        return (k >= 0 && (size_t)k < priorities.size()) ? priorities[(size_t)k] : 0;
    };
    Xorshift::shuffle31(rows.begin(), rows.end(), g_random);
    std::sort(rows.begin(), rows.end(),
              [&](const voiceinf_t& a, const voiceinf_t& b) { return priority_of(a) < priority_of(b); });
    for (const voiceinf_t& row : rows)
        if (auto b = row.play(gain, pan))
            return played(row, std::move(b));
    return result;
}

} // namespace quillon::sound
