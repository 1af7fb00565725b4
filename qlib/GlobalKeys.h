// The program's global key strings: the names under which the game state, the battle state and the units
// are written in the tagged value format, and a few other fixed names.
#pragma once

#include "qlib/basic_string.h"

#include <cstddef>

namespace quillon::keys {

using key_string = basic_string_t<char>;

// Game-state save sections, read and written by the game-state reader and writer.
namespace state {
extern const key_string battle;
extern const key_string inf;
extern const key_string ivalue;
extern const key_string fvalue;
extern const key_string svalue;
extern const key_string pc;
extern const key_string exist;
extern const key_string svalet;
extern const key_string lvalet;
extern const key_string cvalet;
extern const key_string hvalet;
extern const key_string kvalet;
extern const key_string pvalet;
extern const key_string dvalet;
extern const key_string avalet;
extern const key_string valet;
extern const key_string vyriki;
extern const key_string ryriki;
extern const key_string oyriki;
extern const key_string skill;
extern const key_string items;
extern const key_string strage;
extern const key_string delivery;
extern const key_string notimport;
extern const key_string build;
extern const key_string result;
extern const key_string rvalue;
extern const key_string rflags;
extern const key_string key_kb;
extern const key_string status;
extern const key_string dungeon;
extern const key_string dung2;
extern const key_string shortcut;
extern const key_string pwords;
extern const key_string kill;
extern const key_string bexp;
extern const key_string rdrp;
extern const key_string rem;
// Every key of the group in this order, and their number.
extern const key_string* const all[];
constexpr size_t count = 38;
} // namespace state

// Battle controller keys.
namespace controller {
extern const key_string pc;
extern const key_string ai;
extern const key_string general;
extern const key_string t_pt;
extern const key_string t_ent;
extern const key_string move_seed;
// Every key of the group in this order, and their number.
extern const key_string* const all[];
constexpr size_t count = 6;
} // namespace controller

// Battle state keys ("marker" is also used by the battle actors, "seeds" also by the game data).
namespace battle {
extern const key_string seeds;
extern const key_string stratum;
extern const key_string marker;
extern const key_string type;
extern const key_string x;
extern const key_string z;
extern const key_string dir;
extern const key_string name;
extern const key_string rank;
extern const key_string units;
extern const key_string lowers;
extern const key_string ver;
extern const key_string turn;
extern const key_string general;
extern const key_string gacnd;
extern const key_string radar;
extern const key_string result;
extern const key_string rlocate;
extern const key_string ritem;
extern const key_string rtrap;
extern const key_string racqs;
extern const key_string racq;
extern const key_string rbomb;
extern const key_string renemy;
extern const key_string alert;
extern const key_string anacoustic;
extern const key_string loss;
extern const key_string dkfh;
extern const key_string stw;
extern const key_string hi;
extern const key_string reloc;
extern const key_string lyki;
extern const key_string lyriki;
extern const key_string poison_rain;
extern const key_string thunder_storm;
// Every key of the group in this order, and their number.
extern const key_string* const all[];
constexpr size_t count = 35;
} // namespace battle

// Battle unit keys.
namespace unit {
extern const key_string unit;
extern const key_string race;
extern const key_string type;
extern const key_string x;
extern const key_string z;
extern const key_string dir;
extern const key_string seeds;
extern const key_string m_base;
extern const key_string no;
extern const key_string ext;
extern const key_string item;
extern const key_string npc;
extern const key_string rem;
extern const key_string general;
extern const key_string valet;
extern const key_string hug2;
// Every key of the group in this order, and their number.
extern const key_string* const all[];
constexpr size_t count = 16;
} // namespace unit

// Name of the configuration store.
extern const basic_string_t<char16_t> config_store_name;

// Sound samples of the volume settings page: played at the sound-effect level, played as a voice at the
// voice level, and the (empty) one for the level that the "BackMute" setting silences.
extern const key_string volume_sample_se;
extern const key_string volume_sample_voice;
extern const key_string volume_sample_back;

} // namespace quillon::keys
