#include "graphics/sprite/SpriteFile.h"

#include "app/D3DTexture.h"
#include "app/DirectSound.h"
#include "app/Settings.h"
#include "platform/win32/byteorder.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/HResult.h"
#include "qlib/TextEncoding.h"
#include "qlib/local_buffer.h"
#include "qlib/log.h"

#include <cmath>
#include <cstring>

// ---- Reading the file image ----

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kDirectorySize = 24;
constexpr size_t kTextureEntrySize = 256;
constexpr size_t kTextureNameSize = 252;
constexpr size_t kCellSize = 16;
constexpr size_t kTransformSize = 28;
constexpr size_t kAnimationEntrySize = 36;
constexpr size_t kAnimationNameSize = 32;
constexpr uint32_t kPointListEnd = 0x7FFF7FFF;

class Reader {
  public:
    Reader(const uint8_t* bytes, size_t size, std::string* error)
        : bytes_(bytes), size_(size), error_(error) {}
    // Whether count records of `unit` bytes fit from `offset` on.
    bool Fits(size_t offset, uint64_t count, size_t unit, const char* what) {
        if (offset <= size_ && count * unit <= size_ - offset)
            return true;
        return Fail(std::string(what) + " lies beyond the end of the file");
    }
    bool Fail(const std::string& reason) {
        if (error_)
            *error_ = reason;
        return false;
    }
    const uint8_t* At(size_t offset) const { return bytes_ + offset; }

  private:
    const uint8_t* bytes_;
    size_t size_;
    std::string* error_;
};

// A zero-terminated text inside a fixed field; false when the field holds no terminator.
bool FixedText(const uint8_t* field, size_t size, std::string* out) {
    const void* end = std::memchr(field, 0, size);
    if (end == nullptr)
        return false;
    out->assign(reinterpret_cast<const char*>(field), static_cast<const uint8_t*>(end) - field);
    return true;
}

bool SafeTextureName(const std::string& name) {
    if (name.empty() || name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':'))
        return false;
    return name.find("..") == std::string::npos;
}

} // namespace

bool ReadSpriteFile(const uint8_t* bytes, size_t size, SpriteFileImage* out, std::string* error) {
    Reader r(bytes, size, error);
    *out = SpriteFileImage{};
    if (size < kHeaderSize)
        return r.Fail("shorter than its header");
    const bool x = std::memcmp(bytes, "SPX", 3) == 0, a = std::memcmp(bytes, "SPA", 3) == 0;
    const char digit = (char)bytes[3];
    const bool known = (x && (digit == '0' || digit == '3' || digit == '4' || digit == '5')) ||
                       (a && (digit == '2' || digit == '3' || digit == '4' || digit == '5'));
    if (!known)
        return r.Fail("unknown magic");
    out->version = digit - '0';
    out->extended = x;
    const int16_t textures = le_i16(bytes + 4), cells = le_i16(bytes + 6), lists = le_i16(bytes + 8),
                  animations = le_i16(bytes + 10);
    if (textures < 0 || cells < 0 || lists < 0 || animations < 0)
        return r.Fail("a negative count");
    if (textures > kSpriteMaxTextures)
        return r.Fail("more than 256 textures");
    const bool hasLists = out->version >= 3;
    out->textureCount = textures;
    out->cellCount = cells;
    out->pointListCount = hasLists ? lists : 0;
    out->animationCount = animations;

    size_t textureAt = kHeaderSize, listAt = 0, cellAt = 0, transformAt = 0, animationAt = 0;
    if (out->version == 5) {
        if (!r.Fits(kHeaderSize, 1, kDirectorySize, "the section directory"))
            return false;
        textureAt = le_u32(bytes + 16);
        listAt = le_u32(bytes + 20);
        cellAt = le_u32(bytes + 24);
        transformAt = le_u32(bytes + 28);
        animationAt = le_u32(bytes + 32);
    }

    // Textures.
    if (!r.Fits(textureAt, (uint64_t)textures, kTextureEntrySize, "the texture table"))
        return false;
    for (int i = 0; i < textures; ++i) {
        const uint8_t* entry = bytes + textureAt + kTextureEntrySize * i;
        SpriteFileImage::Texture t;
        if (!FixedText(entry, kTextureNameSize, &t.file))
            return r.Fail("a texture name without its end");
        if (!SafeTextureName(t.file))
            return r.Fail("texture \"" + t.file + "\" is not a name beside the sprite file");
        t.blend = le_i32(entry + kTextureNameSize);
        out->textures.push_back(t);
    }
    size_t next = textureAt + kTextureEntrySize * textures;

    // Point lists.
    if (hasLists) {
        size_t at = out->version == 5 ? listAt : next;
        for (int i = 0; i < lists; ++i) {
            std::vector<uint32_t> list;
            if (out->version == 3) {
                if (!r.Fits(at, 1, 8, "a point list"))
                    return false;
                for (int k = 0; k < 2; ++k) {
                    const uint32_t v = le_u32(bytes + at + 4 * k);
                    if (v == kPointListEnd)
                        break;
                    list.push_back(v);
                }
                at += 8;
            } else {
                if (!r.Fits(at, 1, 4, "a point list"))
                    return false;
                const uint32_t n = le_u32(bytes + at);
                at += 4;
                if (!r.Fits(at, n, 4, "a point list"))
                    return false;
                for (uint32_t k = 0; k < n; ++k)
                    list.push_back(le_u32(bytes + at + 4 * k));
                at += 4 * (size_t)n;
            }
            out->pointLists.push_back(std::move(list));
        }
        next = at;
    }

    // Cells.
    if (out->version == 5)
        next = cellAt;
    if (!r.Fits(next, (uint64_t)cells, kCellSize, "the cell table"))
        return false;
    for (int i = 0; i < cells; ++i) {
        const uint8_t* c = bytes + next + kCellSize * i;
        SpriteCell cell;
        cell.texture = le_u16(c);
        cell.frameId = le_u16(c + 2);
        const int32_t sx = le_i16(c + 4), sy = le_i16(c + 6), w = le_i16(c + 8), h = le_i16(c + 10);
        cell.left = sx;
        cell.top = sy;
        cell.right = sx + w;
        cell.bottom = sy + h;
        cell.ox = le_i16(c + 12);
        cell.oy = le_i16(c + 14);
        out->cells.push_back(cell);
    }
    next += kCellSize * cells;

    // Cell transforms: an entry addresses the cell n places after the first cell of its frame, when that cell
    // belongs to the same frame.
    if (out->version == 5 && transformAt != 0) {
        if (!r.Fits(transformAt, 1, 4, "the cell-transform section"))
            return false;
        const uint32_t n = le_u32(bytes + transformAt);
        if (!r.Fits(transformAt + 4, n, kTransformSize, "the cell-transform section"))
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* t = bytes + transformAt + 4 + kTransformSize * i;
            const uint16_t frame = le_u16(t), part = le_u16(t + 2);
            size_t first = 0;
            while (first < out->cells.size() && out->cells[first].frameId != frame)
                ++first;
            const size_t target = first + part;
            if (first == out->cells.size() || target >= out->cells.size() ||
                out->cells[target].frameId != frame)
                continue;
            SpriteCell& cell = out->cells[target];
            for (int k = 0; k < 3; ++k) {
                cell.angle[k] = le_f32(t + 4 + 4 * k);
                cell.scale[k] = le_f32(t + 16 + 4 * k);
            }
        }
    }

    // Animations.
    if (out->version == 5)
        next = animationAt;
    if (!r.Fits(next, (uint64_t)animations, kAnimationEntrySize, "the animation table"))
        return false;
    for (int i = 0; i < animations; ++i) {
        const uint8_t* e = bytes + next + kAnimationEntrySize * i;
        SpriteFileImage::Animation anim;
        if (!FixedText(e, kAnimationNameSize, &anim.name))
            return r.Fail("an animation name without its end");
        anim.offset = le_u16(e + kAnimationNameSize);
        anim.length = le_u16(e + kAnimationNameSize + 2);
        if (!r.Fits(anim.offset, 1, anim.length, "an animation text"))
            return false;
        out->animations.push_back(anim);
    }
    return true;
}

// ---- Compiling animation texts ----

namespace {

constexpr size_t kCommandWords = kSpriteCommandBytes / 2;
constexpr size_t kMaxSoundName = 63;

class TextCompiler {
  public:
    TextCompiler(const char* text, size_t length, bool extended, SpriteData& data,
                 const SpriteSoundLoader& loadSound, std::vector<uint16_t>& words, SpriteAnimation& anim,
                 std::string* error)
        : p_(text), end_(text + length), extended_(extended), data_(data), loadSound_(loadSound),
          words_(words), anim_(anim), error_(error) {}

    bool Compile() {
        const size_t streamStart = words_.size();
        uint16_t duration = 20;
        while (p_ < end_) {
            const char c = Lower(*p_);
            if ((unsigned char)*p_ <= ' ' || c == ',') {
                ++p_;
            } else if (c == 's') {
                ++p_;
                duration = (uint16_t)Truncate(Number());
                if (!Emit(kSpriteDuration) || !Emit(duration))
                    return false;
            } else if (c == 'p') {
                ++p_;
                if (!FrameList(duration))
                    return false;
            } else if (c == 'm') {
                ++p_;
                if (!Move())
                    return false;
            } else {
                // Anything else spoils the whole stream of this animation.
                words_.resize(streamStart);
                break;
            }
        }
        return true;
    }

  private:
    static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }
    static int64_t Truncate(double v) {
        if (!(v > -9.2e18 && v < 9.2e18))
            return 0;
        return (int64_t)v;
    }

    bool Fail(const std::string& reason) {
        if (error_)
            *error_ = reason;
        return false;
    }
    bool Emit(uint16_t word) {
        if (words_.size() >= kCommandWords)
            return Fail("the compiled animations exceed 65,536 bytes");
        words_.push_back(word);
        return true;
    }
    bool StartsNumber() const {
        if (p_ >= end_)
            return false;
        if (Digit(*p_))
            return true;
        return *p_ == '-' && p_ + 1 < end_ && Digit(p_[1]);
    }
    // An optional '-', digits, at most one '.' followed by digits; 0 (nothing read) when none stands here.
    double Number() {
        if (!StartsNumber())
            return 0;
        bool negative = false;
        if (*p_ == '-') {
            negative = true;
            ++p_;
        }
        double digits = 0, scale = 1;
        while (p_ < end_ && Digit(*p_))
            digits = digits * 10 + (*p_++ - '0');
        if (p_ + 1 < end_ && *p_ == '.' && Digit(p_[1])) {
            ++p_;
            while (p_ < end_ && Digit(*p_)) {
                digits = digits * 10 + (*p_++ - '0');
                scale *= 10;
            }
        }
        const double v = digits / scale;
        return negative ? -v : v;
    }
    bool Frame(int64_t id, uint16_t duration) {
        const uint16_t word = (uint16_t)id;
        if (word >= kSpriteFirstCommand)
            return Fail("frame " + std::to_string(word) + " reads as a command word");
        anim_.totalMs += duration;
        ++anim_.frameCount;
        return Emit(word);
    }
    bool FrameList(uint16_t duration) {
        if (!Emit(kSpriteFrameList))
            return false;
        uint16_t last = 0;
        while (p_ < end_) {
            const char c = Lower(*p_);
            if (c == ',' || c == ' ') {
                ++p_;
            } else if (Digit(c)) {
                const int64_t id = Truncate(Number());
                if (!Frame(id, duration))
                    return false;
                last = (uint16_t)id;
            } else if (c == '-' && p_ + 1 < end_ && (Digit(p_[1]) || p_[1] == '-')) {
                ++p_;
                const int64_t to = Truncate(Number());
                for (int64_t id = (int64_t)last + 1; id <= to; ++id)
                    if (!Frame(id, duration))
                        return false;
                last = (uint16_t)to;
            } else if (c == '(') {
                if (!Sound())
                    return false;
            } else if (c >= 'a' && c <= 'z' && c != 's' && c != 'p' && c != 'm' && c != 'n') {
                ++p_;
                if (!Emit(kSpriteEvent) || !Emit((uint16_t)(c - 'a')))
                    return false;
            } else {
                break;
            }
        }
        return Emit(kSpriteListEnd);
    }
    bool Sound() {
        const char* open = p_;
        const char* close = open + 1;
        while (close < end_ && *close != ')' && (size_t)(close - open - 1) <= kMaxSoundName)
            ++close;
        if (close >= end_ || *close != ')' || (size_t)(close - open - 1) > kMaxSoundName)
            return Fail("a sound name without its \")\" or longer than 63 characters");
        const std::string name(open + 1, close);
        p_ = close + 1;
        if (data_.soundCount >= kSpriteMaxSounds)
            return true; // past the 64th sound: skipped
        const int slot = loadSound_ ? loadSound_(data_, name) : -1;
        if (slot < 0 || slot >= kSpriteMaxSounds || data_.sounds[slot] == nullptr)
            return true;
        ++data_.soundCount;
        return Emit(kSpriteSound) && Emit((uint16_t)slot);
    }
    // Separators between the numbers of a move: any run of commas and spaces.
    void SkipSeparators() {
        while (p_ < end_ && (*p_ == ',' || *p_ == ' '))
            ++p_;
    }
    bool Move() {
        if (!Emit(kSpriteMove))
            return false;
        for (int i = 0; i < (extended_ ? 3 : 2); ++i) {
            SkipSeparators();
            const double v = Number();
            if (extended_) {
                uint8_t bytes[4];
                put_le_f32(bytes, (float)v);
                if (!Emit(le_u16(bytes)) || !Emit(le_u16(bytes + 2)))
                    return false;
            } else if (!Emit((uint16_t)Truncate(v))) {
                return false;
            }
        }
        return true;
    }

    const char* p_;
    const char* end_;
    bool extended_;
    SpriteData& data_;
    const SpriteSoundLoader& loadSound_;
    std::vector<uint16_t>& words_;
    SpriteAnimation& anim_;
    std::string* error_;
};

} // namespace

int LoadSpriteSound(SpriteData& data, const std::string& name) {
    const int slot = data.soundCount;
    if (g_pDirectSound == nullptr || slot >= kSpriteMaxSounds)
        return -1;
    const WCHAR* wide = TRANS_CODE::to_wide_work(CP_THREAD_ACP, name.c_str());
    const std::u16string path = CreateFileName(8, wide);
    DSSound* sound = nullptr;
    if (FAILED(DirectSound::CreateWaveBuffer(path.c_str(), &sound, 0x88, 0, 1.0f)) || sound == nullptr)
        return -1;
    data.sounds[slot] = sound;
    return slot;
}

bool CompileSpriteAnimations(const SpriteFileImage& image, const uint8_t* bytes, SpriteData* data,
                             const SpriteSoundLoader& loadSound, std::string* error) {
    std::vector<uint16_t> words;
    words.reserve(kCommandWords);
    std::vector<size_t> starts;
    data->animations.assign(image.animations.size(), SpriteAnimation{});
    for (size_t i = 0; i < image.animations.size(); ++i) {
        const SpriteFileImage::Animation& a = image.animations[i];
        data->nameIndex.emplace(SpriteAnimationKey(a.name.c_str()), (int32_t)i);
        const size_t start = words.size();
        starts.push_back(start);
        // Length word, then the name padded with zero bytes to whole words.
        const size_t nameWords = (a.name.size() + 2) / 2;
        if (start + 1 + nameWords + 1 > kCommandWords) {
            if (error)
                *error = "the compiled animations exceed 65,536 bytes";
            return false;
        }
        words.push_back(0);
        for (size_t w = 0; w < nameWords; ++w) {
            const size_t k = 2 * w;
            const uint8_t lo = k < a.name.size() ? (uint8_t)a.name[k] : 0;
            const uint8_t hi = k + 1 < a.name.size() ? (uint8_t)a.name[k + 1] : 0;
            words.push_back((uint16_t)(lo | (hi << 8)));
        }
        TextCompiler compiler(reinterpret_cast<const char*>(bytes + a.offset), a.length, image.extended,
                              *data, loadSound, words, data->animations[i], error);
        if (!compiler.Compile())
            return false;
        if (words.size() >= kCommandWords) {
            if (error)
                *error = "the compiled animations exceed 65,536 bytes";
            return false;
        }
        words.push_back(kSpriteEnd);
        words[start] = (uint16_t)((words.size() - start) * 2);
    }
    words.shrink_to_fit();
    data->commands = std::move(words);
    for (size_t i = 0; i < data->animations.size(); ++i) {
        SpriteAnimation& anim = data->animations[i];
        anim.block = data->commands.data() + starts[i];
        anim.name = reinterpret_cast<const char*>(anim.block + 1);
    }
    return true;
}

// ---- Loading ----

namespace {

bool LogFailure(const WCHAR* path, const std::string& reason) {
    quillon::log_print_w(u"LoadSpriteFile: %s", path ? path : u"");
    quillon::log_print("LoadSpriteFile: %s", reason.c_str());
    return false;
}

} // namespace

bool LoadSpriteFile(const WCHAR* path, SpriteData* data, int mipLevels, const WCHAR* name) {
    DWORD size = 0;
    quillon::local_buffer_t file(LoadFile(path, &size));
    if (file.get() == nullptr)
        return LogFailure(path, "the file cannot be read");
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.get());
    SpriteFileImage image;
    std::string error;
    if (!ReadSpriteFile(bytes, size, &image, &error))
        return LogFailure(path, error);
    data->extended = image.extended ? 1 : 0;
    data->textureCount = image.textureCount;
    data->cellCount = image.cellCount;
    data->pointListCount = image.pointListCount;
    data->animationCount = image.animationCount;
    data->Rename(name);

    // Textures beside the sprite file, with the caller's mip levels while "MipMap" is on.
    const std::u16string full = path;
    const size_t cut = full.find_last_of(u"\\/");
    const std::u16string folder = cut == std::u16string::npos ? std::u16string() : full.substr(0, cut + 1);
    const int32_t savedLevels = TextureMipLevels;
    TextureMipLevels = g_settings.mipMap ? mipLevels : 1;
    for (size_t i = 0; i < image.textures.size(); ++i) {
        data->blendModes[i] = image.textures[i].blend;
        const std::u16string texturePath =
            folder + TRANS_CODE::to_wide_work(CP_ACP, image.textures[i].file.c_str());
        D3DTexture* texture = nullptr;
        if (FAILED(D3DTexture::Acquire(texturePath.c_str(), &texture)) || texture == nullptr) {
            TextureMipLevels = savedLevels;
            return LogFailure(path, "texture \"" + image.textures[i].file + "\" cannot be loaded");
        }
        data->textures[i] = TextureRef::Adopt(texture);
    }
    TextureMipLevels = savedLevels;

    for (const auto& list : image.pointLists)
        data->pointValues.insert(data->pointValues.end(), list.begin(), list.end());
    size_t at = 0;
    for (const auto& list : image.pointLists) {
        data->pointLists.push_back({(int32_t)list.size(), data->pointValues.data() + at});
        at += list.size();
    }
    data->cells = image.cells;
    if (!CompileSpriteAnimations(image, bytes, data, &LoadSpriteSound, &error))
        return LogFailure(path, error);
    return true;
}
