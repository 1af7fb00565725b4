// The writer of sprite files (".spr") in every version, from a JSON source or from records built in code
// (the tests' fixtures).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sprctool {

struct Texture {
    std::string file; // picture file name beside the sprite file (ASCII, at most 251 bytes)
    int32_t blend = 0;
};

struct Cell {
    uint16_t texture = 0;
    uint16_t frame = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t ox = 0, oy = 0; // left and top edge relative to the sprite's position
};

// Version 5 only: angles and scales of one part of a frame.
struct Transform {
    uint16_t frame = 0;
    uint16_t part = 0;
    float angle[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
};

struct Animation {
    std::string name; // at most 31 bytes
    std::string text; // the animation text ("s100 p1-3 m8,0")
};

struct SpriteSource {
    std::string magic = "SPA5"; // SPX0, SPX3, SPX4, SPX5, SPA2, SPA3, SPA4, SPA5
    std::vector<Texture> textures;
    std::vector<Cell> cells;
    std::vector<std::vector<uint32_t>> points; // versions 3 (at most 2 values each), 4 and 5
    std::vector<Transform> transforms;         // version 5
    std::vector<Animation> animations;
};

// The version digit of a known magic, or -1.
int SpriteVersion(const std::string& magic);

// Reads the JSON source: {"magic", "textures": [{"file", "blend"}], "cells": [{"texture", "frame", "x", "y",
// "width", "height", "ox", "oy"}], "points": [[values]], "transforms": [{"frame", "part", "angle": [x, y, z],
// "scale": [x, y, z]}], "animations": [{"name", "text"}]}.
bool ParseSpriteJson(std::string_view json, SpriteSource& out, std::string& error);

// Lays the file out: header, the version-5 directory, the sections in file order, then the animation texts
// (whose offsets must stay below 64 KiB).
bool WriteSprite(const SpriteSource& source, std::vector<uint8_t>& out, std::string& error);

// ParseSpriteJson, then WriteSprite.
bool BuildSprite(std::string_view json, std::vector<uint8_t>& out, std::string& error);

} // namespace sprctool
