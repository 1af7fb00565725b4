// Little-endian reads and writes of on-disk fields, whatever the host's byte order and the field's alignment.
// Every reader and writer of a file format goes through these; never copy a struct to or from file bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline uint8_t le_u8(const uint8_t* p) {
    return p[0];
}
inline int8_t le_i8(const uint8_t* p) {
    return int8_t(p[0]);
}
inline uint16_t le_u16(const uint8_t* p) {
    return uint16_t(p[0] | (unsigned(p[1]) << 8));
}
inline int16_t le_i16(const uint8_t* p) {
    return int16_t(le_u16(p));
}
inline uint32_t le_u32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t le_i32(const uint8_t* p) {
    return int32_t(le_u32(p));
}
inline uint64_t le_u64(const uint8_t* p) {
    return uint64_t(le_u32(p)) | (uint64_t(le_u32(p + 4)) << 32);
}
inline int64_t le_i64(const uint8_t* p) {
    return int64_t(le_u64(p));
}
inline float le_f32(const uint8_t* p) {
    uint32_t bits = le_u32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline double le_f64(const uint8_t* p) {
    uint64_t bits = le_u64(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void put_le_u8(uint8_t* p, uint8_t v) {
    p[0] = v;
}
inline void put_le_u16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put_le_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void put_le_u64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void put_le_i16(uint8_t* p, int16_t v) {
    put_le_u16(p, uint16_t(v));
}
inline void put_le_i32(uint8_t* p, int32_t v) {
    put_le_u32(p, uint32_t(v));
}
inline void put_le_i64(uint8_t* p, int64_t v) {
    put_le_u64(p, uint64_t(v));
}
inline void put_le_f32(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_le_u32(p, bits);
}
inline void put_le_f64(uint8_t* p, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_le_u64(p, bits);
}

// Fields whose width is data (1 to 8 bytes): the low `width` bytes of the value.
inline uint64_t le_uint(const uint8_t* p, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width && i < 8; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}
// A number of width 1, 2, 4 or 8; 0 for any other width.
inline uint64_t le_scalar(const uint8_t* p, size_t width) {
    switch (width) {
    case 1:
        return le_u8(p);
    case 2:
        return le_u16(p);
    case 4:
        return le_u32(p);
    case 8:
        return le_u64(p);
    default:
        return 0;
    }
}
inline void put_le_uint(uint8_t* p, uint64_t v, size_t width) {
    for (size_t i = 0; i < width && i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Appending writers for byte vectors that grow as a record is written.
inline void append_le_u8(std::vector<uint8_t>& out, uint8_t v) {
    out.push_back(v);
}
inline void append_le_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.resize(out.size() + 2);
    put_le_u16(out.data() + out.size() - 2, v);
}
inline void append_le_u32(std::vector<uint8_t>& out, uint32_t v) {
    out.resize(out.size() + 4);
    put_le_u32(out.data() + out.size() - 4, v);
}
inline void append_le_u64(std::vector<uint8_t>& out, uint64_t v) {
    out.resize(out.size() + 8);
    put_le_u64(out.data() + out.size() - 8, v);
}
inline void append_le_i16(std::vector<uint8_t>& out, int16_t v) {
    append_le_u16(out, uint16_t(v));
}
inline void append_le_i32(std::vector<uint8_t>& out, int32_t v) {
    append_le_u32(out, uint32_t(v));
}
inline void append_le_i64(std::vector<uint8_t>& out, int64_t v) {
    append_le_u64(out, uint64_t(v));
}
inline void append_le_f32(std::vector<uint8_t>& out, float v) {
    out.resize(out.size() + 4);
    put_le_f32(out.data() + out.size() - 4, v);
}
inline void append_le_f64(std::vector<uint8_t>& out, double v) {
    out.resize(out.size() + 8);
    put_le_f64(out.data() + out.size() - 8, v);
}
