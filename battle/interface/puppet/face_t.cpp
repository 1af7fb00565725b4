#include "battle/interface/puppet/face_t.h"

#include "app/Settings.h"
#include "graphics/mesh/D3DObject.h"
#include "qlib/FileName.h"

namespace quillon::puppet {

namespace {

struct search_t {
    const char* material = "";
    int32_t index = -1;
    std::vector<D3DMesh*> containers;
};

int find_material(D3DObject*, D3DFrame*, D3DMesh* container, void* user) {
    search_t& search = *static_cast<search_t*>(user);
    for (size_t i = 0; i < container->materialNames.size(); ++i) {
        const std::optional<std::string>& name = container->materialNames[i];
        if (name && *name == search.material) {
            if (search.index < 0)
                search.index = int32_t(i);
            search.containers.push_back(container);
            break;
        }
    }
    return 1;
}

} // namespace

implement_t::face_t::face_t(const wide_t& folder, const face_table_t& table, D3DObject* mesh,
                            std::shared_ptr<const face_fallback_map_t> alternatives)
    : folder(folder) {
    if (!mesh || !mesh->root)
        return;
    search_t search;
    search.material = table.material.c_str();
    D3DObject::ForEachMeshContainer(mesh, mesh->root, &find_material, &search);
    if (search.index < 0)
        return;
    material = search.index;
    containers = std::move(search.containers);
    model = mesh;
    model->AddRef();
    for (D3DMesh* container : containers)
        if (size_t(material) < container->textures.size() && container->textures[material]) {
            default_texture.reset(container->textures[material]);
            break;
        }
    current = default_texture.get();

    for (const face_entry_t& source : table.faces) {
        entry_t entry;
        if (source.kind == face_entry_t::texture) {
            entry.picture = load(source.name);
        } else if (source.kind == face_entry_t::animation && source.anime) {
            std::vector<TextureRef> loaded;
            for (const wide_t& name : source.anime->textures)
                loaded.push_back(load(name));
            for (const face_frame_t& f : source.anime->frames) {
                if (!(f.duration > 0.0))
                    continue;
                TextureRef picture = f.texture >= 0 && size_t(f.texture) < loaded.size() && loaded[f.texture]
                                         ? loaded[f.texture]
                                         : default_texture;
                if (!entry.animation.empty() && entry.animation.back().texture.get() == picture.get())
                    entry.animation.back().duration += f.duration;
                else
                    entry.animation.push_back({f.duration, std::move(picture)});
            }
            if (entry.animation.size() == 1) {
                entry.picture = std::move(entry.animation.front().texture);
                entry.animation.clear();
            } else if (entry.animation.size() > 1) {
                entry.kind = entry_t::frames;
            }
        }
        faces.push_back(std::move(entry));
    }
    this->alternatives = std::move(alternatives);
    requested = default_face;
    exclusive = false;
    refresh();
}

implement_t::face_t::~face_t() {
    animation = nullptr;
    faces.clear();
    default_texture.reset();
    if (model)
        model->Release();
}

TextureRef implement_t::face_t::load(const wide_t& name) const {
    if (name.empty())
        return {};
    WCHAR path[MAX_PATH] = {};
    std::u16string joined = std::u16string(folder.c_str()) + (folder.empty() ? u"" : u"\\") + name.c_str();
    if (joined.size() >= MAX_PATH)
        return {};
    std::copy(joined.begin(), joined.end(), path);
    if (*PathFindExtensionW(path) == 0)
        PathAddExtensionW(path, u".png");
    const std::u16string full = CreateFileName(20, path);
    if (full.empty())
        return {};
    const int32_t saved = TextureMipLevels;
    TextureMipLevels = g_settings.mipMap ? 3 : 1;
    D3DTexture* texture = nullptr;
    const HRESULT hr = D3DTexture::Acquire(full.c_str(), &texture);
    TextureMipLevels = saved;
    return SUCCEEDED(hr) ? TextureRef::Adopt(texture) : TextureRef();
}

std::shared_ptr<const face_id> implement_t::face_t::push_face(face_id face) {
    if (!overrides.empty())
        if (std::shared_ptr<const face_id> front = overrides.front().lock(); front && *front == face)
            return front;
    auto token = std::make_shared<const face_id>(face);
    overrides.push_front(token);
    refresh();
    return token;
}

int implement_t::face_t::show(face_id face) {
    if (!exclusive) {
        while (!overrides.empty() && overrides.back().expired())
            overrides.pop_back();
        while (!overrides.empty() && overrides.front().expired())
            overrides.pop_front();
        if (!overrides.empty())
            if (std::shared_ptr<const face_id> front = overrides.front().lock(); front && *front != -1)
                face = *front;
    }
    if (face == -1)
        face = default_face;
    if (face == shown)
        return 0;
    shown = face;
    if (face < 0 || size_t(face) >= faces.size())
        return -1;
    const entry_t& entry = faces[face];
    if (entry.kind == entry_t::texture) {
        if (!entry.picture)
            return -1;
        animation = nullptr;
        set_texture(entry.picture.get());
        return 1;
    }
    if (entry.animation.empty())
        return -1;
    animation = &entry.animation;
    set_texture(entry.animation.front().texture.get());
    frame = 0;
    remaining = entry.animation.front().duration;
    return 1;
}

void implement_t::face_t::refresh() {
    int result = show(requested);
    if ((result == 0 || result == -1) && alternatives) {
        auto it = alternatives->find(requested);
        if (it != alternatives->end())
            for (face_id alternative : it->second)
                if (show(alternative) == 1) {
                    result = 1;
                    break;
                }
    }
    if (result == -1) {
        animation = nullptr;
        set_texture(default_texture.get());
    }
}

void implement_t::face_t::set_texture(D3DTexture* texture) {
    if (texture == current || material < 0)
        return;
    for (D3DMesh* container : containers) {
        if (size_t(material) >= container->textures.size())
            continue;
        D3DTexture*& slot = container->textures[material];
        if (texture)
            texture->AddRef();
        if (slot)
            slot->Release();
        slot = texture;
    }
    current = texture;
}

void implement_t::face_t::step(double t) {
    if (!animation)
        return;
    if (!overrides.empty() && overrides.front().expired()) {
        refresh();
        if (!animation)
            return;
    }
    if (!(t > 0.0))
        return;
    remaining -= t;
    if (remaining > 0.0)
        return;
    frame = frame + 1 < animation->size() ? frame + 1 : 0;
    remaining += (*animation)[frame].duration;
    if (!(remaining > 0.0))
        remaining = 0.0;
    set_texture((*animation)[frame].texture.get());
}

void implement_t::face_t::collect_textures(std::vector<std::shared_ptr<const void>>& out) const {
    auto keep = [&out](const TextureRef& texture) {
        if (!texture)
            return;
        texture->AddRef();
        out.push_back(std::shared_ptr<const void>(texture.get(), [](const void* p) {
            const_cast<D3DTexture*>(static_cast<const D3DTexture*>(p))->Release();
        }));
    };
    for (const entry_t& entry : faces) {
        keep(entry.picture);
        for (const frame_t& f : entry.animation)
            keep(f.texture);
    }
}

} // namespace quillon::puppet
