// The sound cache and play by name: decoded sound effects and voices kept in memory, fresh DirectSound
// buffers for every play, the voice catalogue "btVoice" and the choice among candidate voice lines.
#pragma once

#include "app/DirectSound.h"
#include "qlib/Xorshift.h"
#include "qlib/basic_string.h"
#include "qlib/qdlFLD.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::sound {

// Sounds a caller wants to stop or query later; each element holds one reference.
using keep_vector_t = std::vector<std::shared_ptr<DSSound>>;

// Categories: 1 sound effect ("sound\" folder), 2 voice ("voice\" folder); 0 reads from the sound folder
// but never plays.
constexpr int kSoundEffect = 1;
constexpr int kVoice = 2;
// At most this many names are cached.
constexpr size_t kCacheEntries = 128;

// One cached, decoded sound file.
struct buffer_t {
    basic_string_t<char16_t> name; // the cache key (upper-cased)
    uint8_t flags = 0;             // bit 0: record flag for the character voice volume
    int category = 0;
    void* data = nullptr; // LocalAlloc block
    int bytes = 0;
    WAVEFORMATEX format{};
    double duration = 0.0;
    float factor =
        std::numeric_limits<float>::quiet_NaN(); // the play factor for `factor_gain`; NaN = not computed
    float factor_gain = 1.0f;

    buffer_t() = default;
    ~buffer_t();
    buffer_t(const buffer_t&) = delete;
    buffer_t& operator=(const buffer_t&) = delete;

    // The factor a play with `gain` uses (0 plays nothing); remembered with its gain.
    float effective_gain(float gain);
    // Starts one sound (two at half the factor when the factor is above 1) at `level` (0..10000). Without
    // a keep vector the sounds release themselves when they end; with one, they are added to it. True when
    // at least one started.
    bool play(int level, keep_vector_t* keep, float gain, float pan);
    // A new sound of this data with the pan and the volume set.
    DSSound* make_sound(int flags, int volume, float factor, float pan);
};

// The cached buffer of a name (loading it when needed), or empty. Names are case-insensitive; the category
// is part of the key.
std::shared_ptr<buffer_t> get_buffer(int category, const WCHAR* name, uint8_t flags);
// Plays a sound effect ("*name": a voice) at the sound-effect level; the buffer when something started.
std::shared_ptr<buffer_t> play(const WCHAR* name, float gain = 1.0f, float pan = 0.0f,
                               keep_vector_t* keep = nullptr);
// Plays a name of a category at the voice level.
std::shared_ptr<buffer_t> play_as(int category, const WCHAR* name, uint8_t flags, float gain, float pan);

// A voice request (12 bytes as battle orders keep them).
struct voice_t {
    uint16_t id = 0;
    alignas(4) uint8_t sub = 0;
    int32_t kind = 0;
    int32_t key() const {
        return (int32_t)((uint32_t)id | ((uint32_t)sub << 16) | ((uint32_t)(kind & 0xFF) << 24));
    }
};
static_assert(sizeof(voice_t) == 12, "voice request layout");

// A row of the voice catalogue (80-byte record).
class voiceinf_t {
  public:
    static constexpr size_t size = 80;
    explicit voiceinf_t(const uint8_t* record) : p_(record) {}
    const uint8_t* data() const { return p_; }

    int32_t key() const { return fld_detail::le_i32(p_); }
    int voice_id() const { return key() & 0xFFFF; }
    int sub_id() const { return (int8_t)((key() >> 16) & 0xFF); }
    int kind() const { return (int8_t)((uint32_t)key() >> 24); }
    int16_t priority() const { return fld_detail::le_i16(p_ + 4); }
    uint8_t flags() const { return p_[6]; }
    std::u16string main_name() const { return text(8, 22); }
    int16_t volume_percent() const { return fld_detail::le_i16(p_ + 30); }
    std::u16string alternative(int n) const { return n == 1 ? text(32, 24) : text(56, 24); }

    bool playable(float gain) const;
    std::shared_ptr<buffer_t> play(float gain, float pan) const;

    // Rows are sorted and searched by key.
    struct fld_less {
        static int32_t key_of(const voiceinf_t& r) { return r.key(); }
        static int32_t key_of(int32_t key) { return key; }
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            return key_of(a) < key_of(b);
        }
    };

  private:
    std::u16string text(size_t offset, size_t bytes) const;
    const uint8_t* p_;
};

using voice_table_t = fld_t<voiceinf_t, voiceinf_t::fld_less, fld_detail::no_operate>;
// The catalogue "btVoice", loaded on first use.
voice_table_t& voice_table();

std::shared_ptr<buffer_t> play_voice(const voice_t& request, float gain, float pan);

struct speak_result_t {
    std::shared_ptr<buffer_t> buffer;
    int id = 0;
    int sub = 0;
    int kind = 0;
};
// Plays one of the candidates: the kinds with the lowest priority first, in random order among equals.
speak_result_t speak(const std::vector<voice_t>& requests, float gain, float pan);

// The sound module's generator (seeded from a fresh random id at start-up).
extern Xorshift::xorshift_t<32> g_random;

// Empties the cache and the priority table and unloads the catalogue (game-state reset).
void reset_cache();
// Number of cached names (tests).
size_t cache_size();

// The voice percent of a character for a voice file name; the script subsystem installs the real rule.
// The default: 0 for an empty name or "*name", 100 otherwise.
using character_voice_volume_t = int (*)(const WCHAR* name, int record);
void set_character_voice_volume(character_voice_volume_t rule);
int character_voice_volume(const WCHAR* name, int record);

} // namespace quillon::sound
