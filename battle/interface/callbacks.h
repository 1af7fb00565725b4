// The music a battle's cue reaches (fading, stopping and playing the game's music), replaceable in tests,
// and the time-stop holder the battle's time stop hands out.
#pragma once

#include <cstdint>
#include <memory>

namespace quillon::Interface {

class music_hooks_t {
  public:
    virtual ~music_hooks_t() = default;
    // The music fades to silence over 0.3 s.
    virtual void fade_out();
    // The music stops and "MusicNo" becomes 0.
    virtual void stop();
    // A piece played with mode 2 at full volume.
    virtual void play(int32_t number);
};
// The dungeon's music kept across a time stop: the dungeon record's `first`, a stored word that no other rule
// reads (the int after seed 24 is the passive-14 counter, which each player turn clears).
// `store_dungeon_music` writes it (marking the record changed); `dungeon_music` reads it, 0 while no game
// state exists.
void store_dungeon_music(int32_t number);
int32_t dungeon_music();
music_hooks_t& music_hooks();
// Installs hooks (null: the game's own).
void set_music_hooks_for_testing(std::shared_ptr<music_hooks_t> hooks);

// What a time stop hands out: while it lives, the stop's token and the inversion holder live.
struct time_stop_holder_t {
    std::shared_ptr<void> inversion;
    std::shared_ptr<void> token;
};

} // namespace quillon::Interface
