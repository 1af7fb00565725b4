#include "script/scenario/PictureCommands.h"

#include "app/D3DApplication.h"
#include "app/D3DEffect.h"
#include "app/ImageCache.h"
#include "app/Settings.h"
#include "app/ShellServices.h"
#include "app/Volume.h"
#include "effects/EffectRandom.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/files.h"
#include "platform/win32/sync.h"
#include "qlib/FileName.h"
#include "qlib/IntegerConversion.h"
#include "qlib/log.h"
#include "qlib/string_cast.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/SceneRunners.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/TextPacing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

using quillon::truncate_to_int32;

namespace scenario {

std::u16string currentObjectName;
TrackList pendingTracks;
int32_t spriteCounter = 0;
double replayTime = 0;

namespace {

constexpr size_t kMaxRangePages = 1024;
constexpr int64_t kMaxNumber = 999999999;

double PictureCommandsSane(double v) {
    return std::isnan(v) ? 0.0 : v;
}

const std::u16string& PictureCommandsOrCurrent(const std::u16string& name) {
    return name.empty() ? currentObjectName : name;
}

// "visual\<picture>", or the picture less "..\" when it climbs out of the visual folder.
std::u16string VisualPath(const std::u16string& picture) {
    if (picture.compare(0, 3, u"..\\") == 0)
        return picture.substr(3);
    return u"visual\\" + picture;
}

void PictureCommandsMarkSeen(const std::u16string& picture) {
    if (auto& mark = GetSystemMenuServices().setMeFlag)
        mark(ToMultiByte(picture.c_str(), -1), 1);
}

// The marker file that exists while a difference picture is pasted.
class PasteMarker {
  public:
    PasteMarker() {
        path_ = CreateUserFileName(0, u"LimitDifferenceCGCheck.dat");
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            uint8_t one[4];
            put_le_u32(one, 1);
            DWORD written = 0;
            WriteFile(file, one, 4, &written, nullptr);
            CloseHandle(file);
        }
        if (D3DApplication* app = D3DApplication::Get(); app && app->device)
            app->device->EvictManagedResources();
    }
    ~PasteMarker() {
        Sleep(0);
        DeleteFileW(path_.c_str());
    }

  private:
    std::u16string path_;
};

// A layer whose picture copy is still pending gets it now, so that a paste lands on the picture.
void CopyPendingPicture(CLayer* layer) {
    if (!layer->copyPending || !layer->captureSource || !layer->texture() || !layer->texture()->texture())
        return;
    D3DApplication* app = D3DApplication::Get();
    if (app && app->device &&
        SUCCEEDED(app->device->UpdateTexture(layer->captureSource->texture(), layer->texture()->texture())))
        layer->copyPending = 0;
}

bool LimitedPaste(int x, int y) {
    return g_settings.limitDifferenceCG && (x >= 512 || y >= 512);
}

int64_t ReadNumber(std::string_view s, size_t& i, bool* found) {
    int64_t n = 0;
    *found = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        n = std::min<int64_t>(kMaxNumber, n * 10 + (s[i] - '0'));
        *found = true;
        ++i;
    }
    return n;
}

} // namespace

void LayerCommand(const std::u16string& picture, const std::u16string& givenName, int a, int r, int g, int b,
                  int priority, double width, double height) {
    const std::u16string name = givenName.empty() ? u"BG" : givenName;
    if (priority < 0)
        priority = givenName.empty() ? 0 : 1;
    if (picture.empty()) {
        const DWORD colour =
            (DWORD)(a & 0xFF) << 24 | (DWORD)(r & 0xFF) << 16 | (DWORD)(g & 0xFF) << 8 | (DWORD)(b & 0xFF);
        CreateColorLayer(name, colour, priority, width < 0 ? 1280 : truncate_to_int32(width),
                         height < 0 ? 720 : truncate_to_int32(height));
    } else {
        const bool reference = picture[0] == u'#';
        std::u16string source = picture;
        if (reference) {
            if (source == u"#")
                source += u"BG";
        } else {
            PictureCommandsMarkSeen(picture);
            source = VisualPath(picture);
        }
        const BYTE bypass = ImageCacheBypass;
        ImageCacheBypass = 1;
        CreatePictureLayer(ScenarioObject::kLayer, name, source, priority,
                           width < 0 || std::isnan(width) ? 1.0f : (float)width,
                           height < 0 || std::isnan(height) ? 1.0f : (float)height, !reference);
        ImageCacheBypass = bypass;
    }
    currentObjectName = name;
}

void SpriteCommand(const std::u16string& givenFile, const std::u16string& givenName,
                   const std::string& animation, double x, double y, int flags) {
    std::u16string file = givenFile;
    for (char16_t& c : file)
        if (c >= u'a' && c <= u'z')
            c = (char16_t)(c - u'a' + u'A');
    std::u16string name = givenName;
    if (name.empty()) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "sp%04d", spriteCounter++);
        name.assign(buffer, buffer + std::strlen(buffer));
    }
    if (CSprite* sprite = CreateSpriteObject(name, file)) {
        const RECT rect = InterfaceRect();
        const double s = InterfaceScale();
        IScenarioSprite::Placement p = sprite->sprite->GetPlacement();
        p.x = (float)(rect.left + PictureCommandsSane(x) * 1280 * s);
        p.y = (float)(rect.top + PictureCommandsSane(y) * 720 * s);
        sprite->sprite->SetPlacement(p);
        sprite->sprite->SetFilter(NeedsSmoothing(*sprite->sprite) ? 2 : 1);
        if (!animation.empty())
            sprite->sprite->SetAnimation(animation.c_str(), (DWORD)(16 * flags + 8));
    }
    currentObjectName = name;
}

void EffectCommand(int type, double x, double y, int c1, int c2, int c3, int c4, int extra, double duration,
                   const std::u16string& name) {
    x = PictureCommandsSane(x);
    y = PictureCommandsSane(y);
    duration = g_settings.advEffectEnable ? PictureCommandsSane(duration) : 0.0;
    if (type == 0) {
        const int mode = std::max(0, truncate_to_int32(x));
        const std::u16string target = PictureCommandsOrCurrent(name);
        if (ScenarioObject* o = FindObjectByPrefix(target)) {
            int running = 1;
            if (o->layer) {
                SetLayerTracks(o->layer, pendingTracks, mode);
                running = RunLayer(o->layer, 0);
            } else if (o->sprite) {
                ReplaceTracks(o->sprite->tracks, pendingTracks, mode);
                if (HasMoveTracks(o->sprite->tracks))
                    o->sprite->hasMoveTracks = 1;
                running = RunSprite(o->sprite.get(), 0);
            } else if (o->model) {
                SetModelTracks(o->model, pendingTracks, mode);
                running = RunModel(o->model, 0);
            }
            if (running == 0) {
                const std::u16string exact = o->name;
                RemoveObjects(exact.c_str());
            }
        }
        pendingTracks.clear();
        return;
    }
    const double s = InterfaceScale();
    const RECT rect = InterfaceRect();
    const double d = duration == 1000 ? 0.0 : duration;
    const int ease = extra == 1000 ? 0 : extra;
    float fx = 0, fy = 0;
    bool integer = false;
    int32_t value = 0;
    switch (type) {
    case 1:
    case 3:
        fx = (float)(x * 1280 * s);
        fy = (float)(y * 720 * s);
        break;
    case 2:
        fx = (float)(x * 1280 * s + rect.left);
        fy = (float)(y * 720 * s + rect.top);
        break;
    case 4:
        integer = true;
        value = truncate_to_int32(x * 255);
        break;
    case 5:
    case 14:
        fx = (float)x;
        fy = (float)y;
        break;
    case 6:
        fx = (float)(x * 360);
        break;
    case 8:
        fx = (float)(x * s);
        fy = (float)(y * s);
        break;
    case 9:
    case 13:
    case 11:
        integer = true;
        value = truncate_to_int32(x);
        break;
    case 15:
        integer = true;
        value = (int32_t)((int64_t)quillon::sound::se_level(quillon::sound::g_sound_level) *
                          truncate_to_int32(x) / 100);
        break;
    case 16:
        integer = true;
        value = (int32_t)((uint32_t)(c1 & 0xFF) << 24 | (uint32_t)(c2 & 0xFF) << 16 |
                          (uint32_t)(c3 & 0xFF) << 8 | (uint32_t)(c4 & 0xFF));
        break;
    default:
        break;
    }
    Track t = integer ? Track(type, value, d) : Track(type, ease, fx, fy, d);
    t.ease = ease;
    if (type == 9)
        t.to.i = truncate_to_int32(y);
    if (type == 11 || type == 12 || type == 15 || type == 17 || type == 18)
        t.name = name;
    if (scenarioLoading && !cancelLoadSkip)
        replayTime += t.duration;
    pendingTracks.push_back(std::move(t));
}

void PatchCommand(const std::u16string& picture, const std::u16string& name, int x, int y) {
    PictureCommandsMarkSeen(picture);
    const std::u16string path = VisualPath(picture);
    if (LimitedPaste(x, y))
        return;
    CLayer* layer = FindLayerByName(PictureCommandsOrCurrent(name));
    if (!layer || !layer->texture())
        return;
    PasteMarker marker;
    CriticalSectionLock lock(GraphicsLock());
    CopyPendingPicture(layer);
    if (SUCCEEDED(layer->texture()->PasteFile(CreateFileName(17, path.c_str()), x, y)))
        layer->flags |= D3DPlane::kPlacementChanged;
}

int PreloadAnimePage(const std::u16string& picture, const std::u16string& name, int x, int y) {
    CLayer* layer = FindLayerByName(PictureCommandsOrCurrent(name));
    if (!layer || !layer->texture())
        return -1;
    const std::u16string path = CreateFileName(17, VisualPath(picture).c_str());
    if (FAILED(layer->texture()->PreparePaste(path.c_str(), x, y)))
        return -1;
    CriticalSectionLock lock(GraphicsLock());
    return (int)layer->texture()->PreparedPastes().size() - 1;
}

void ApplyAnimePage(CLayer* layer, int page) {
    if (!layer || !layer->texture())
        return;
    PasteMarker marker;
    CriticalSectionLock lock(GraphicsLock());
    auto& pages = layer->texture()->PreparedPastes();
    if (page < 0 || (size_t)page >= pages.size())
        return;
    const D3DTexture::PasteRecord& record = pages[(size_t)page];
    if (LimitedPaste(record.rect.left, record.rect.top))
        return;
    CopyPendingPicture(layer);
    if (SUCCEEDED(layer->texture()->Load(record.data.Data(), record.size, &record.rect)))
        layer->flags |= D3DPlane::kPlacementChanged;
}

void ApplyAnimePageCommand(const std::u16string& name, int page) {
    ApplyAnimePage(FindLayerByName(PictureCommandsOrCurrent(name)), page);
}

void ParseAnimeDefinition(std::string_view s, std::vector<AnimeStep>& steps) {
    double stepTime = 0.1;
    double lastShort = 0, lastLong = 0;
    size_t i = 0;
    auto lastPage = [&]() -> int64_t {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            if (it->kind == AnimeStep::kPage)
                return it->page;
        return -1;
    };
    auto addPage = [&](int64_t page) {
        AnimeStep step;
        step.kind = AnimeStep::kPage;
        step.time = stepTime;
        step.page = (int32_t)page;
        steps.push_back(std::move(step));
    };
    while (i < s.size()) {
        const char c = (char)std::tolower((unsigned char)s[i]);
        bool found = false;
        if (c == 's') {
            ++i;
            const int64_t n = ReadNumber(s, i, &found);
            if (found)
                stepTime = (double)n / 1000.0;
        } else if (c == 'p') {
            ++i;
            while (i < s.size()) {
                if (s[i] == '-') {
                    ++i;
                    const int64_t to = ReadNumber(s, i, &found);
                    if (!found)
                        continue;
                    const int64_t from = lastPage();
                    const int64_t step = to >= from ? 1 : -1;
                    size_t count = 0;
                    for (int64_t p = from + step; step > 0 ? p <= to : p >= to; p += step) {
                        if (++count > kMaxRangePages) {
                            quillon::log_print("_setanime: a page range over %d pages was cut.",
                                               (int)kMaxRangePages);
                            break;
                        }
                        addPage(p);
                    }
                } else if (s[i] >= '0' && s[i] <= '9') {
                    addPage(ReadNumber(s, i, &found));
                } else if (s[i] == ',') {
                    ++i;
                } else {
                    break;
                }
            }
        } else if (c == 'w') {
            ++i;
            const int64_t a = ReadNumber(s, i, &found);
            if (found) {
                lastShort = lastLong = a / 1000.0;
                if (i < s.size() && s[i] == '-') {
                    ++i;
                    const int64_t b = ReadNumber(s, i, &found);
                    if (found)
                        lastLong = b / 1000.0;
                }
            }
            AnimeStep step;
            step.kind = AnimeStep::kWait;
            step.shortest = lastShort;
            step.longest = lastLong;
            step.time = (lastShort + lastLong) / 2;
            steps.push_back(std::move(step));
        } else if (c == 'a' && i + 1 < s.size() && s[i + 1] == '[') {
            i += 2;
            while (i < s.size() && s[i] != ']') {
                size_t end = i;
                while (end < s.size() && s[end] != ',' && s[end] != ']')
                    ++end;
                std::string name(s.substr(i, end - i));
                if (!steps.empty() && !steps.back().names.empty()) {
                    steps.back().names.push_back(std::move(name));
                } else {
                    AnimeStep step;
                    step.kind = AnimeStep::kNames;
                    step.time = 0.1;
                    step.names.push_back(std::move(name));
                    steps.push_back(std::move(step));
                }
                i = end < s.size() && s[end] == ',' ? end + 1 : end;
            }
            if (i < s.size())
                ++i;
        } else {
            ++i;
        }
    }
}

void SetAnimeCommand(const std::u16string& name, const std::string& animation, std::string_view definition) {
    CLayer* layer = FindLayerByName(PictureCommandsOrCurrent(name));
    if (!layer)
        return;
    ParseAnimeDefinition(definition, layer->animeDefinitions[animation]);
}

void PlayAnime(CLayer* layer, const std::string& animation) {
    if (!layer)
        return;
    layer->animeName = animation;
    layer->animePage = -1;
    layer->animeTime = 0;
    for (AnimeStep& step : layer->animeDefinitions[animation])
        if (step.kind == AnimeStep::kWait)
            step.time = EffectRandomBetween(step.shortest, step.longest);
}

void PlayAnimeCommand(const std::u16string& name, const std::string& animation) {
    PlayAnime(FindLayerByName(PictureCommandsOrCurrent(name)), animation);
}

void TransCommand(const std::u16string& name, const std::u16string& mask, float value) {
    ScenarioObject* o = FindObjectByPrefix(PictureCommandsOrCurrent(name));
    if (!o)
        return;
    if (o->effect)
        o->effect->Release();
    o->effect = nullptr;
    o->technique = nullptr;
    if (!mask.empty() && value > 0 && D3DApplication::CanUseShaders()) {
        const std::u16string path = CreateFileName(12, u"transition");
        D3DEffect* effect = D3DEffect::FindByPath(path.c_str());
        if (effect)
            effect->AddRef();
        else if (FAILED(D3DEffect::Create(&effect, path.c_str())))
            effect = nullptr;
        if (effect && effect->effect) {
            o->effect = effect;
            o->technique = effect->effect->GetTechniqueByName("universal");
        } else if (effect) {
            effect->Release();
        }
    }
    if (o->texture)
        o->texture->Release();
    o->texture = nullptr;
    if (!mask.empty()) {
        const std::u16string path = CreateFileName(17, (u"trans\\" + mask).c_str());
        D3DTexture* texture = nullptr;
        if (SUCCEEDED(D3DTexture::Acquire(path.c_str(), &texture)) && texture) {
            o->texture = texture;
            if (o->layer)
                o->layer->maskCoordsState = 1;
        }
    }
    o->transitionValue = std::isnan(value) ? 0.0f : value;
}

void ClearCommand(const std::u16string& name) {
    if (name.empty()) {
        RemoveObjects(nullptr);
        backgroundColour = 0xFF000000u;
    } else {
        RemoveObjects(name.c_str());
    }
}

void CurtainCommand(bool closing, double seconds) {
    const RECT rect = InterfaceRect();
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    curtainClosing = closing;
    curtainTime = seconds < 0 || std::isnan(seconds) ? 0.5 : seconds;
    SetEnterCursorVisible(false);
    if (!g_settings.msgSkipLowCancel) {
        skipMode = 0;
        skipActive = 0;
    }
}

void BlockThumbnailCommand(const std::u16string& name, bool flag) {
    if (ScenarioObject* o = FindObjectByPrefix(PictureCommandsOrCurrent(name)))
        o->ignoredBySnapshot = flag ? 0 : 1;
}

} // namespace scenario
