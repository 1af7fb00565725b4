#include "script/scenario/SceneObjects.h"

#include "app/D3DApplication.h"
#include "app/D3DEffect.h"
#include "platform/win32/wstring.h"
#include "qlib/FileName.h"
#include "qlib/log.h"
#include "script/scenario/MessageFrame.h"

#include <algorithm>
#include <cmath>

namespace {

ObjectList g_objects;
SceneModelServices g_modelServices;

bool SceneObjectsSameName(const std::u16string& a, const std::u16string& b) {
    return Utf16EqualsIgnoreCaseAscii(a, b);
}

std::u16string OrBG(const std::u16string& name) {
    return name.empty() ? std::u16string(u"BG") : name;
}

IDirect3DDevice9Ex* Device() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

ScenarioObject& Append(int32_t kind, const std::u16string& name, CLayer* layer, int32_t priority) {
    g_objects.push_back(std::make_unique<ScenarioObject>(kind, name, layer, priority));
    return *g_objects.back();
}

IDirect3DSurface9* SceneObjectsLevelZero(D3DTexture* texture) {
    IDirect3DSurface9* surface = nullptr;
    if (texture && texture->texture() && !(texture->flags() & D3DTexture::kCube))
        static_cast<IDirect3DTexture9*>(texture->texture())->GetSurfaceLevel(0, &surface);
    return surface;
}

// Four pre-transformed corners in strip order, from (-0.5, -0.5) to (w - 0.5, h - 0.5).
HRESULT MakeLayerQuad(CLayer* layer, float w, float h, float u, float v, DWORD colour) {
    const float r = w - 0.5f, b = h - 0.5f;
    const D3DTexture::ScreenVertex quad[4] = {{-0.5f, -0.5f, 0.1f, 1.0f, colour, 0, 0},
                                              {r, -0.5f, 0.1f, 1.0f, colour, u, 0},
                                              {-0.5f, b, 0.1f, 1.0f, colour, 0, v},
                                              {r, b, 0.1f, 1.0f, colour, u, v}};
    return layer->CreateVB(D3DPT_TRIANGLESTRIP, D3DTexture::SCREEN_VERTEX_FVF, quad, 4, 0, D3DPOOL_SYSTEMMEM);
}

// A copy of a layer's picture and state ("#" pictures).
HRESULT CopyLayer(CLayer* to, const CLayer* from) {
    to->SetTexture(from->texture());
    to->width = from->width;
    to->height = from->height;
    to->pivotX = from->pivotX;
    to->pivotY = from->pivotY;
    to->x = from->x;
    to->y = from->y;
    to->z = 0;
    to->scaleX = from->scaleX;
    to->scaleY = from->scaleY;
    to->rotation = from->rotation;
    to->color = from->color;
    to->filter = from->filter;
    to->srcBlend = from->srcBlend;
    to->destBlend = from->destBlend;
    to->repeatX = from->repeatX;
    to->repeatY = from->repeatY;
    to->shakeX = from->shakeX;
    to->shakeY = from->shakeY;
    to->homeX = from->homeX;
    to->homeY = from->homeY;
    to->shakeTimer = from->shakeTimer;
    to->scrollU = from->scrollU;
    to->scrollV = from->scrollV;
    to->scaleFactor = from->scaleFactor;
    if (from->vertexCopy().empty())
        return E_FAIL;
    const HRESULT hr = to->CreateVB(from->primitiveType(), from->fvf(), from->vertexCopy().data(),
                                    from->vertexCount(), 0, D3DPOOL_SYSTEMMEM);
    to->flags |= D3DPlane::kPlacementChanged;
    return hr;
}

// The layer makes its own texture like the cached picture and keeps the picture to copy into it when drawn.
HRESULT PreparePrivateCopy(CLayer* layer, LPCWSTR path) {
    D3DTexture* cached = nullptr;
    HRESULT hr =
        D3DTexture::Acquire(path, &cached, D3DTexture::kAcquireNew, 0, D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM);
    if (FAILED(hr) || !cached)
        return FAILED(hr) ? hr : E_FAIL;
    hr = layer->CreateTexture(cached->width(), cached->height(), 0, cached->format(), false);
    if (FAILED(hr) || !layer->texture()) {
        cached->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    std::u16string name = cached->name() ? cached->name() : (cached->path() ? cached->path() : u"");
    layer->texture()->SetName(name.c_str());
    cached->SetName((name + u"(Tmp)").c_str());
    if (cached->pool() != D3DPOOL_DEFAULT && cached->texture())
        static_cast<IDirect3DTexture9*>(cached->texture())->AddDirtyRect(nullptr);
    layer->captureSource = cached;
    layer->copyPending = 1;
    return S_OK;
}

} // namespace

// ---- classes ----

CLayer::~CLayer() {
    if (captureSource)
        captureSource->Release();
    captureSource = nullptr;
}

CSprite::CSprite(std::unique_ptr<IScenarioSprite> s) : sprite(std::move(s)) {
    if (sprite) {
        const IScenarioSprite::Placement p = sprite->GetPlacement();
        homeX = p.x;
        homeY = p.y;
    }
}

CSprite::~CSprite() = default;

CL2DModel::~CL2DModel() = default;
int CL2DModel::SetMotionGroup(const char*, int) {
    return 0;
}
void CL2DModel::DrawFrame() {}

void SetSceneModelServices(SceneModelServices services) {
    g_modelServices = std::move(services);
}

SceneModelServices& GetSceneModelServices() {
    return g_modelServices;
}

ScenarioObject::ScenarioObject(int32_t kind_, std::u16string name_, CLayer* layer_, int32_t priority_)
    : kind(kind_), priority(priority_), name(std::move(name_)), layer(layer_) {}

ScenarioObject::~ScenarioObject() {
    ReleaseObjects();
}

void ScenarioObject::ReleaseObjects() {
    if (layer)
        layer->Release();
    layer = nullptr;
    sprite.reset();
    model = nullptr;
    if (effect)
        effect->Release();
    effect = nullptr;
    technique = nullptr;
    if (texture)
        texture->Release();
    texture = nullptr;
}

ObjectList& SceneObjects() {
    return g_objects;
}

bool SceneObjectsAnimating() {
    for (const auto& object : g_objects) {
        if (object->ignoredBySnapshot)
            continue;
        const TrackList* tracks = nullptr;
        if (object->layer && !object->layer->tracks.empty())
            tracks = &object->layer->tracks;
        else if (object->sprite && !object->sprite->tracks.empty())
            tracks = &object->sprite->tracks;
        else if (object->model && !object->model->tracks.empty())
            tracks = &object->model->tracks;
        if (!tracks)
            continue;
        for (const Track& track : *tracks)
            if (track.duration > 0 && track.duration <= 3.0)
                return true;
    }
    return false;
}

// ---- look-ups ----

ScenarioObject* FindObjectByLayer(const CLayer* layer) {
    for (auto& o : g_objects)
        if (layer && o->layer == layer)
            return o.get();
    return nullptr;
}

ScenarioObject* FindObjectByPrefix(const std::u16string& text) {
    for (auto& o : g_objects)
        if (o->name.size() >= text.size() &&
            Utf16EqualsIgnoreCaseAscii(std::u16string_view(o->name).substr(0, text.size()), text))
            return o.get();
    return nullptr;
}

CLayer* FindLayerByName(const std::u16string& name) {
    for (auto& o : g_objects)
        if (o->layer && SceneObjectsSameName(o->name, name))
            return o->layer;
    return nullptr;
}

CSprite* FindSpriteByName(const std::u16string& name) {
    for (auto& o : g_objects)
        if (o->sprite && SceneObjectsSameName(o->name, name))
            return o->sprite.get();
    return nullptr;
}

CL2DModel* FindModelByName(const std::u16string& name) {
    for (auto& o : g_objects)
        if (o->model && SceneObjectsSameName(o->name, name))
            return o->model;
    return nullptr;
}

// ---- removal ----

ObjectList::iterator RemoveObject(ObjectList::iterator it) {
    return g_objects.erase(it);
}

void RemoveObjects(const char16_t* name) {
    const std::u16string text = name ? name : u"";
    const bool allBut = !text.empty() && text[0] == u'*';
    const std::u16string rest = allBut ? text.substr(1) : text;
    for (auto it = g_objects.begin(); it != g_objects.end();) {
        const bool match = !name || SceneObjectsSameName((*it)->name, text) ||
                           (allBut && !SceneObjectsSameName((*it)->name, rest));
        it = match ? RemoveObject(it) : std::next(it);
    }
}

// ---- creation ----

HRESULT CreateColorLayer(const std::u16string& givenName, DWORD colour, int32_t priority, int32_t width,
                         int32_t height) {
    const std::u16string name = OrBG(givenName);
    CLayer* layer = new CLayer();
    RemoveObjects(name.c_str());
    const double s = scenario::InterfaceScale();
    const RECT rect = scenario::InterfaceRect();
    layer->color = colour;
    const HRESULT hr = MakeLayerQuad(layer, (float)(width * s), (float)(height * s), 1.0f, 1.0f, colour);
    if (FAILED(hr)) {
        layer->Release();
        return hr;
    }
    Append(ScenarioObject::kLayer, name, layer, priority);
    layer->SetName(name.c_str());
    layer->x = (float)rect.left;
    layer->y = (float)rect.top;
    layer->homeX = layer->x;
    layer->homeY = layer->y;
    layer->areaWidth = (float)(width * s);
    layer->areaHeight = (float)(height * s);
    layer->flags |= D3DPlane::kPlacementChanged;
    return S_OK;
}

HRESULT CreatePictureLayer(int32_t kind, const std::u16string& givenName, const std::u16string& picture,
                           int32_t priority, float repeatX, float repeatY, bool privateCopy) {
    const std::u16string name = OrBG(givenName);
    CLayer* layer = new CLayer();
    RemoveObjects(name.c_str());
    if (!picture.empty() && picture[0] == u'#') {
        CLayer* source = FindLayerByName(picture.substr(1));
        const HRESULT hr = source ? CopyLayer(layer, source) : E_FAIL;
        if (FAILED(hr)) {
            layer->Release();
            return hr;
        }
        Append(kind, name, layer, priority);
        layer->SetName(name.c_str());
        return S_OK;
    }
    const std::u16string path = CreateFileName(17, picture.c_str());
    HRESULT hr = E_FAIL;
    if (privateCopy) {
        hr = PreparePrivateCopy(layer, path.c_str());
        if (FAILED(hr)) {
            layer->Release();
            layer = new CLayer();
        }
    }
    if (FAILED(hr)) {
        hr = layer->LoadTexture(path.c_str(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
        if (FAILED(hr) || !layer->texture()) {
            layer->Release();
            return FAILED(hr) ? hr : E_FAIL;
        }
    }
    D3DTexture* shown = layer->captureSource ? layer->captureSource : layer->texture();
    const UINT w = shown->pictureWidth() ? shown->pictureWidth() : shown->usedWidth();
    const UINT h = shown->pictureHeight() ? shown->pictureHeight() : shown->usedHeight();
    const float tw = shown->width() ? (float)shown->width() : 1.0f;
    const float th = shown->height() ? (float)shown->height() : 1.0f;
    const double s = kind == ScenarioObject::kStandLayer ? 1.0 : scenario::InterfaceScale();
    const RECT rect = scenario::InterfaceRect();
    layer->width = (int32_t)w;
    layer->height = (int32_t)h;
    layer->pivotX = w * 0.5f;
    layer->pivotY = h * 0.5f;
    layer->x = layer->homeX = (float)(rect.left + (LONG)(w / 2));
    layer->y = layer->homeY = (float)(rect.top + (LONG)(h / 2));
    hr = MakeLayerQuad(layer, (float)(w * repeatX * s), (float)(h * repeatY * s), w / tw * repeatX,
                       h / th * repeatY, layer->color);
    if (FAILED(hr)) {
        layer->Release();
        return hr;
    }
    layer->repeatX = repeatX;
    layer->repeatY = repeatY;
    layer->flags |= D3DPlane::kPlacementChanged;
    Append(kind, name, layer, priority);
    layer->SetName(name.c_str());
    return S_OK;
}

HRESULT CaptureToLayer(const char16_t* givenName, const char16_t* source, float scale, int32_t priority) {
    RemoveObjects(givenName);
    const std::u16string name = givenName ? givenName : u"BG";
    IDirect3DDevice9Ex* device = Device();
    if (!device)
        return E_FAIL;
    IDirect3DSurface9* from = nullptr;
    HRESULT hr = S_OK;
    if (source) {
        CLayer* sourceLayer = FindLayerByName(source);
        if (!sourceLayer)
            return 1;
        from = SceneObjectsLevelZero(sourceLayer->texture());
        if (!from)
            return E_FAIL;
    } else {
        hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &from);
        if (FAILED(hr))
            return hr;
    }
    D3DSURFACE_DESC desc{};
    from->GetDesc(&desc);
    const UINT w = (UINT)(desc.Width * scale), h = (UINT)(desc.Height * scale);
    CLayer* layer = new CLayer();
    hr =
        layer->CreateTexture(std::max(1u, w), std::max(1u, h), D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, false);
    IDirect3DSurface9* to = SUCCEEDED(hr) ? SceneObjectsLevelZero(layer->texture()) : nullptr;
    if (SUCCEEDED(hr) && !to)
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = device->StretchRect(from, nullptr, to, nullptr, scale == 1.0f ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    if (to)
        to->Release();
    from->Release();
    if (FAILED(hr)) {
        layer->Release();
        return hr;
    }
    Append(ScenarioObject::kLayer, name, layer, priority);
    const RECT rect = scenario::InterfaceRect();
    layer->width = (int32_t)w;
    layer->height = (int32_t)h;
    layer->SetName(name.c_str());
    layer->texture()->SetName(name.c_str());
    layer->pivotX = w * 0.5f;
    layer->pivotY = h * 0.5f;
    layer->x = layer->homeX = (float)(int)((rect.left + rect.right) * 0.5 + 0.5);
    layer->y = layer->homeY = (float)(int)((rect.top + rect.bottom) * 0.5 + 0.5);
    layer->captured = 1;
    layer->flags |= D3DPlane::kPlacementChanged;
    return S_OK;
}

HRESULT CopyBackBufferToLayer(CLayer* layer) {
    IDirect3DDevice9Ex* device = Device();
    IDirect3DSurface9* to = layer ? SceneObjectsLevelZero(layer->texture()) : nullptr;
    if (!device || !to) {
        if (to)
            to->Release();
        return E_FAIL;
    }
    IDirect3DSurface9* back = nullptr;
    HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (SUCCEEDED(hr)) {
        hr = device->StretchRect(back, nullptr, to, nullptr, D3DTEXF_LINEAR);
        back->Release();
    }
    to->Release();
    return hr;
}

CSprite* CreateSpriteObject(const std::u16string& name, const std::u16string& file) {
    RemoveObjects(name.c_str());
    std::unique_ptr<IScenarioSprite> made;
    if (!file.empty() && file[0] == u'#') {
        CSprite* source = FindSpriteByName(file.substr(1));
        if (!source || !source->sprite)
            return nullptr;
        made = source->sprite->Copy();
    } else {
        made = CreateScenarioSprite(file.c_str());
    }
    if (!made)
        return nullptr;
    auto sprite = std::make_unique<CSprite>(std::move(made));
    IScenarioSprite::Placement p = sprite->sprite->GetPlacement();
    p.scaleX = p.scaleY = (float)scenario::InterfaceScale();
    p.scaleZ = 1.0f;
    sprite->sprite->SetPlacement(p);
    sprite->sprite->SetFilter(scenario::NeedsSmoothing(*sprite->sprite) ? 2 : 1);
    sprite->name = name;
    ScenarioObject& o = Append(ScenarioObject::kSprite, name, nullptr, 110);
    o.sprite = std::move(sprite);
    return o.sprite.get();
}

CL2DModel* CreateLive2DObject(int32_t kind, const std::u16string& name, const std::u16string& path,
                              int32_t priority) {
    SceneModelServices& live2d = g_modelServices;
    if (!live2d.running || !live2d.running())
        return nullptr;
    const int mipLevels = kind == ScenarioObject::kLive2DLayer ? 1 : 3;
    RemoveObjects(name.c_str());
    CL2DModel* model = nullptr;
    if (!path.empty() && path[0] == u'#') {
        CL2DModel* source = FindModelByName(path.substr(1));
        if (source && live2d.duplicate)
            model = live2d.duplicate(source, mipLevels);
    } else if (live2d.load) {
        model = live2d.load(CreateFileName(16, path.c_str()), mipLevels);
    }
    if (!model)
        return nullptr;
    if (kind == ScenarioObject::kLive2DLayer) {
        const RECT rect = scenario::InterfaceRect();
        model->posX = (float)rect.left;
        model->posY = (float)rect.top;
    }
    model->homeX = model->posX;
    model->homeY = model->posY;
    model->name = name;
    Append(kind, name, nullptr, priority).model = model;
    return model;
}

// ---- tracks and order ----

size_t SetLayerTracks(CLayer* layer, TrackList& tracks, int mode) {
    ReplaceTracks(layer->tracks, tracks, mode);
    if (HasMoveTracks(layer->tracks))
        layer->hasMoveTracks = 1;
    return layer->tracks.size();
}

size_t SetModelTracks(CL2DModel* model, TrackList& tracks, int mode) {
    ReplaceTracks(model->tracks, tracks, mode);
    if (HasMoveTracks(model->tracks))
        model->hasMoveTracks = 1;
    return model->tracks.size();
}

void SortSceneObjects() {
    std::vector<std::unique_ptr<ScenarioObject>> v;
    v.reserve(g_objects.size());
    for (auto& o : g_objects)
        v.push_back(std::move(o));
    std::stable_sort(v.begin(), v.end(),
                     [](const auto& a, const auto& b) { return a->priority < b->priority; });
    // Within one priority, the places the layers hold go to the layers by descending x.
    for (size_t begin = 0; begin < v.size();) {
        size_t end = begin;
        while (end < v.size() && v[end]->priority == v[begin]->priority)
            ++end;
        std::vector<size_t> places;
        std::vector<std::unique_ptr<ScenarioObject>> layers;
        for (size_t i = begin; i < end; ++i)
            if (v[i]->layer) {
                places.push_back(i);
                layers.push_back(std::move(v[i]));
            }
        std::stable_sort(layers.begin(), layers.end(),
                         [](const auto& a, const auto& b) { return a->layer->x > b->layer->x; });
        for (size_t k = 0; k < places.size(); ++k)
            v[places[k]] = std::move(layers[k]);
        begin = end;
    }
    auto it = g_objects.begin();
    for (auto& o : v)
        *it++ = std::move(o);
}

// ---- device reset ----

void RestoreLayerPictures(int phase, int, void*) {
    if (phase == 0)
        return;
    IDirect3DDevice9Ex* device = Device();
    for (auto& o : g_objects) {
        CLayer* layer = o->layer;
        if (!layer || !layer->captureSource)
            continue;
        layer->copyPending = 0;
        D3DTexture* source = layer->captureSource;
        if (source->pool() != D3DPOOL_DEFAULT && source->texture())
            static_cast<IDirect3DTexture9*>(source->texture())->AddDirtyRect(nullptr);
        HRESULT hr = E_INVALIDARG;
        if (device && layer->texture() && layer->texture()->texture() && source->texture())
            hr = device->UpdateTexture(source->texture(), layer->texture()->texture());
        if (FAILED(hr))
            layer->copyPending = 1;
    }
}

void RegisterLayerPictureRestore() {
    D3DApplication::RemoveResetListener(&RestoreLayerPictures, nullptr);
    D3DApplication::AddResetListener(&RestoreLayerPictures, nullptr);
}

namespace scenario {

std::function<void(CSprite*)> linkedSpriteMoved;

bool NeedsSmoothing(const IScenarioSprite& sprite) {
    const IScenarioSprite::Placement p = sprite.GetPlacement();
    return p.rotation != 0 || p.scaleX != 1.0f || p.scaleY != 1.0f || p.x != std::floor(p.x) ||
           p.y != std::floor(p.y);
}

} // namespace scenario
