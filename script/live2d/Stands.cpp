#include "script/live2d/Stands.h"

#include "app/ImageCache.h"
#include "app/Settings.h"
#include "platform/win32/wstring.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/IntegerConversion.h"
#include "qlib/log.h"
#include "script/live2d/LAppContext.h"
#include "script/live2d/StandCommands.h"
#include "script/scenario/SceneDraw.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/SceneRunners.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace live2d {

std::vector<LayerTouch> layerTouches;
std::u16string lastStandLayer;

// The demo's speaker "La" (Mirelle) moves the mouth of her stand.
const LipSyncRow kLipSyncTable[] = {{u"La", u"Mirelle"}, {nullptr, nullptr}};

namespace {

constexpr StandSlot kSlots[] = {
    {0.5f, 0.54f, 1.2f, 120},  {0.5f, 0.45f, 0.8f, 110}, {0.25f, 0.45f, 0.8f, 108},
    {0.75f, 0.45f, 0.8f, 109}, {0.5f, 0.5f, 0.6f, 100},  {0.2f, 0.5f, 0.6f, 98},
    {0.8f, 0.5f, 0.6f, 99},    {0.2f, 0.45f, 0.8f, 106}, {0.8f, 0.45f, 0.8f, 107},
};
constexpr int kFirstSlot = 2;
constexpr int kDefaultSlot = 3;

char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StandsIsLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool StandsIsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool StandNameMatches(std::u16string_view name, std::u16string_view character, bool looseMatch) {
    if (name.size() < 2 || Lower(name[0]) != u's' || name[1] != u'_') {
        return false;
    }
    const std::u16string_view rest = name.substr(2);
    if (rest.size() < character.size() ||
        !Utf16EqualsIgnoreCaseAscii(rest.substr(0, character.size()), character)) {
        return false;
    }
    if (rest.size() == character.size()) {
        return true;
    }
    return looseMatch && !character.empty() && !StandsIsDigit(character.back()) &&
           StandsIsLetter(rest[character.size()]);
}

// The placement of a stand object, whatever its content: position and the scale without the interface
// scale (a picture's plane scale carries it as its scale factor; a model's view units follow the interface
// on their own).
struct StandPlace {
    float x = 0, y = 0, scale = 1;
};

StandPlace PlaceOf(const ScenarioObject& o) {
    if (o.layer) {
        const float factor = o.layer->scaleFactor != 0.0f ? o.layer->scaleFactor : 1.0f;
        return {o.layer->x, o.layer->y, o.layer->scaleX / factor};
    }
    if (o.model) {
        return {o.model->posX, o.model->posY, o.model->scaleX};
    }
    return {};
}

TrackList* TracksOf(ScenarioObject& o) {
    return o.layer ? &o.layer->tracks : o.model ? &o.model->tracks : nullptr;
}

int32_t SlotOf(const ScenarioObject& o) {
    return o.layer ? o.layer->slot : o.model ? o.model->slot : 0;
}

// Runs the object's tracks once; 0 when a track removed it.
int Run(ScenarioObject& o, double dt) {
    return o.layer ? RunLayer(o.layer, dt) : o.model ? RunModel(o.model, dt) : 1;
}

void HandTracks(ScenarioObject& o, TrackList& tracks, int mode) {
    if (o.layer) {
        SetLayerTracks(o.layer, tracks, mode);
    } else if (o.model) {
        SetModelTracks(o.model, tracks, mode);
    }
}

// A fade from transparent to opaque over `seconds`.
TrackList FadeIn(float seconds) {
    TrackList tracks;
    tracks.emplace_back(Track::kAlpha, 0, 0.0f, 0.0f, 0.0);
    tracks.emplace_back(Track::kAlpha, 0, 255.0f, 0.0f, static_cast<double>(seconds));
    return tracks;
}

enum class Content { kPicture, kModel };

// The object of the new stand: a stand picture layer or a Live2D stand, placed; null when it cannot be made.
ScenarioObject* MakeStand(Content content, const std::u16string& what, const std::u16string& name,
                          const StandPlace& place, int32_t slot, int32_t priority) {
    const RECT rect = InterfaceRect();
    const double s = InterfaceScale();
    if (content == Content::kPicture) {
        std::u16string picture = u"stand\\" + what;
        if (!FileExists(CreateFileName(17, picture.c_str()))) {
            // The left- or right-facing variant by the side of the screen the stand stands on.
            picture += place.x - rect.left < (rect.right - rect.left) / 2.0f ? u"l" : u"r";
        }
        if (FAILED(CreatePictureLayer(ScenarioObject::kStandLayer, name, picture, priority, 1.0f, 1.0f,
                                      false))) {
            return nullptr;
        }
        CLayer* layer = FindLayerByName(name);
        if (!layer) {
            return nullptr;
        }
        layer->x = layer->homeX = place.x;
        layer->y = layer->homeY = place.y;
        layer->z = 0;
        layer->scaleFactor = static_cast<float>(s);
        layer->scaleX = layer->scaleY = static_cast<float>(place.scale * s);
        layer->slot = slot;
        layer->flags |= D3DPlane::kPlacementChanged;
        return FindObjectByLayer(layer);
    }
    std::u16string path;
    if (!what.empty() && what[0] == u'#') {
        path = what.size() == 1 ? u"#BG" : what;
    } else {
        path = what + u"\\" + what;
    }
    const BYTE keep = ImageCacheBypass;
    ImageCacheBypass = 1;
    CL2DModel* model = CreateLive2DObject(ScenarioObject::kLive2DStand, name, path, priority);
    ImageCacheBypass = keep;
    if (!model) {
        return nullptr;
    }
    model->posX = model->homeX = place.x;
    model->posY = model->homeY = place.y;
    model->scaleX = model->scaleY = place.scale;
    model->slot = slot;
    for (auto& o : SceneObjects()) {
        if (o->model == model) {
            return o.get();
        }
    }
    return nullptr;
}

void AddLookAction(const std::u16string& layer) {
    for (const L2DStandAction& a : l2dStandActions) {
        if (a.kind == 1 && Utf16EqualsIgnoreCaseAscii(a.layer, layer)) {
            return;
        }
    }
    L2DStandAction look;
    look.layer = layer;
    look.kind = 1;
    l2dStandActions.push_back(std::move(look));
}

void ShowStandOf(Content content, const std::u16string& what, int slot, float fade,
                 const std::u16string& givenCharacter) {
    if (g_settings.advEffectEnable != 1 || std::isnan(fade) || fade < 0) {
        fade = 0;
    }
    const std::u16string& character = givenCharacter.empty() ? what : givenCharacter;
    ScenarioObject* found = FindStand(character, slot == 1);

    int32_t resolved = slot;
    if (slot == 1) {
        resolved = found ? SlotOf(*found) : kDefaultSlot;
    } else if (!FindStandSlot(slot)) {
        quillon::log_print("stand: slot %d does not exist; slot %d is used", slot, kDefaultSlot);
        resolved = kDefaultSlot;
    }
    const StandSlot* target = FindStandSlot(resolved);
    if (!target) { // a stand of another kind of layer keeps its place but draws at the default priority
        target = FindStandSlot(kDefaultSlot);
    }
    const RECT rect = InterfaceRect();
    const float width = static_cast<float>(rect.right - rect.left);
    const float height = static_cast<float>(rect.bottom - rect.top);
    const StandPlace slotPlace{rect.left + width * target->x, rect.top + height * target->y, target->scale};

    if (found && (slot == 1 || slot == SlotOf(*found))) {
        // The stand settles on its slot: its tracks restart, then it moves and scales there.
        if (!TracksOf(*found)->empty() && Run(*found, -1.0) == 0) {
            const std::u16string name = found->name;
            RemoveObjects(name.c_str());
            found = nullptr;
        } else {
            TrackList tracks;
            tracks.emplace_back(Track::kMoveTo, 0, slotPlace.x, slotPlace.y, -static_cast<double>(fade));
            tracks.emplace_back(Track::kScale, 0, slotPlace.scale, slotPlace.scale,
                                static_cast<double>(fade));
            const TrackList& own = *TracksOf(*found);
            auto alpha =
                std::find_if(own.begin(), own.end(), [](const Track& t) { return t.type == Track::kAlpha; });
            if (alpha != own.end()) {
                tracks.emplace_back(Track::kAlpha, 0, alpha->from.f, 0.0f,
                                    std::min(static_cast<double>(fade), 0.3));
            }
            HandTracks(*found, tracks, 2);
            Run(*found, 0.0);
        }
    }

    const StandPlace place = slot == 1 && found ? PlaceOf(*found) : slotPlace;
    if (what.empty()) {
        if (found) {
            const std::u16string name = found->name;
            if (fade > 0) {
                TrackList tracks;
                tracks.emplace_back(Track::kAlpha, 0, 0.0f, 0.0f, static_cast<double>(fade));
                tracks.emplace_back(Track::kRemove, 0, 0.0);
                HandTracks(*found, tracks, 0);
            } else {
                RemoveObjects(name.c_str());
            }
        }
        return;
    }
    if (found) {
        if (fade > 0) {
            CrossFadeScene(fade);
        }
        const std::u16string name = found->name;
        RemoveObjects(name.c_str());
    }
    const std::u16string name = u"s_" + character;
    ScenarioObject* made = MakeStand(content, what, name, place, resolved, target->priority);
    if (!made) {
        return;
    }
    lastStandLayer = name;
    if (fade > 0) {
        TrackList tracks = FadeIn(fade);
        HandTracks(*made, tracks, 0);
    }
    if (content == Content::kModel) {
        AddLookAction(name);
    }
}

} // namespace

const StandSlot* FindStandSlot(int slot) {
    const int index = slot - kFirstSlot;
    return index >= 0 && index < static_cast<int>(std::size(kSlots)) ? &kSlots[index] : nullptr;
}

ScenarioObject* FindStand(const std::u16string& character, bool looseMatch) {
    for (auto& o : SceneObjects()) {
        if ((o->layer || o->model) && StandNameMatches(o->name, character, looseMatch)) {
            return o.get();
        }
    }
    return nullptr;
}

void ShowStand(const std::u16string& picture, int slot, float fadeSeconds, const std::u16string& character) {
    ShowStandOf(Content::kPicture, picture, slot, fadeSeconds, character);
}

void ShowL2DStand(const std::u16string& model, int slot, float fadeSeconds, const std::u16string& character) {
    if (!Live2DAvailable()) {
        return;
    }
    ShowStandOf(Content::kModel, model, slot, fadeSeconds, character);
}

void AddStandTouch(const std::u16string& layer, const char* function, float x, float y, float w, float h) {
    const std::u16string& name = layer.empty() ? lastStandLayer : layer;
    if (name.empty() || !function || !*function) {
        return;
    }
    auto record = std::find_if(layerTouches.begin(), layerTouches.end(), [&](const LayerTouch& t) {
        return Utf16EqualsIgnoreCaseAscii(t.layer, name);
    });
    if (record == layerTouches.end()) {
        layerTouches.push_back(LayerTouch{name, {}, {}});
        record = layerTouches.end() - 1;
    }
    // Fractions of the base screen become its pixels.
    double fx = std::isnan(x) ? 0.0 : x, fy = std::isnan(y) ? 0.0 : y;
    if (std::fabs(fx) < 1.0) {
        fx *= 1280.0;
    }
    if (std::fabs(fy) < 1.0) {
        fy *= 720.0;
    }
    const double s = InterfaceScale();
    using quillon::truncate_to_int32;
    record->areas.push_back(TouchArea{function, truncate_to_int32(fx * s), truncate_to_int32(fy * s),
                                      truncate_to_int32(w * s), truncate_to_int32(h * s)});
}

void ClearLayerTouches() {
    layerTouches.clear();
    lastStandLayer.clear();
}

} // namespace live2d
