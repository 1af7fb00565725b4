// The demo stage the battle's window tests play on: a scene core with a 3D layer showing the demo field, the
// presentation handle on a 10 x 9 grid centred on it, the program start-up that runs one scene of a kind in
// the real window, and the screenshot reading and comparing the tests share.
#pragma once

#include "app/D3DTexture.h"
#include "app/MainWindow.h"
#include "app/ProcessBody.h"
#include "app/Startup.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/puppet_loader.h"
#include "battle/stratum/grid.h"
#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "effects/catalog/CatalogEffects.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/field/FieldServices.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "graphics/text/XFileExtend.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "qlib/FileName.h"
#include "scene/core.h"
#include "scene/has_3d.h"
#include "tests/support/battle/BattleProgram.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace demostage {

using namespace quillon;

constexpr int kWidth = 1280, kHeight = 720;

struct stage_core_t : core::core_t {
    stage_core_t(const std::shared_ptr<stage_core_t>& self, core::has_3d_t* layer)
        : core::core_t(self, layer, nullptr) {}
};

// The demo field with the presentation handle; `loaded` turns false when something a test needs is missing.
struct stage_base_t {
    core::has_3d_t layer;
    std::shared_ptr<stage_core_t> core = pre_shared::make_pre_shared<stage_core_t>(&layer);
    std::shared_ptr<puppet::load_accelerator_storage_t> loader =
        puppet::load_accelerator_storage_t::get_or_make();
    Interface::scene_record_t record;
    Interface::interface_t handle;
    bool loaded = false;
    int frames = 0;

    stage_base_t() {
        core->activate();
        loaded = layer.impl->load_field([](core::view_t& view, CFieldMap* field, std::vector<CModel*>&) {
            const std::u16string path = CreateFileName(21, u"demo01");
            std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(path.c_str());
            auto* record = dynamic_cast<_FLDPERS*>(view.loaded.get());
            return field->Load(path.c_str(), extend.get(), nullptr, 0, 0, 0x110) != nullptr && record &&
                   record->Load(u"mesh\\map\\demo01_env.txt");
        });
        // A 10 x 9 grid centred on the field: cell (x, y) stands at ((x - 5) * 5, 0, (3.5 - y) * 5).
        stratum::set_grid_size(10, 9);
        Interface::interface_t::make(handle, layer, nullptr, &record);
    }
    // The scene's own actors and objects go first (the derived scene's destructor), then the handle.
    ~stage_base_t() {
        handle = Interface::interface_t();
        core.reset();
        stratum::clear_grid_size();
    }
    void step(CProcess* body, bool hold, double dt) { core->step(body, hold, dt); }
    bool draw(CProcess* body) {
        core->draw(body);
        ++frames;
        return true;
    }
    bool window_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        return core->window_message(hwnd, msg, wParam, lParam);
    }
};

// The start-up that runs one scene of a kind in the program window at 1280 x 720; `scene` is the running one.
template <class Scene> struct stage_startup_t : IStartupServices {
    using holder_t = process::immediate::process_t<Scene>;
    static inline std::unique_ptr<holder_t> holder;
    static inline std::shared_ptr<Scene> scene;

    int ShowLauncher() override {
        g_screen.width = kWidth;
        g_screen.height = kHeight;
        return IDOK;
    }
    bool StartScripts() override {
        graphics::InstallFieldServices();
        D3DXRegisterFieldEffects();
        InstallEffectCatalog();
        holder = std::make_unique<holder_t>("Battle");
        holder->start({[] { return scene = std::make_shared<Scene>(); }});
        return true;
    }
    // As the game's own shut-down: the effects and the textures and meshes they hold by name go before every
    // texture left is let go, so nothing keeps a texture the release freed into the next run.
    void ShutdownGame() override {
        holder.reset();
        scene.reset();
        CEffect::ClearAll();
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
        D3DTexture::ReleaseAll();
        battlerun::UninstallEffectCatalog();
    }
};

// The textures and meshes the effects hold by name, left after a run's shut-down.
inline size_t EffectResourcesHeld() {
    const CEffectResources& held = CEffectResources::Get();
    return held.textures.size() + held.objects.size();
}

// A world point on the screen through the last 3D frame's view.
inline POINT Project(const D3DXVECTOR3& world) {
    const core::view_snapshot_t& s = core::view_snapshot;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 screen;
    D3DXVec3Project(&screen, &world, &s.viewport, (const D3DXMATRIX*)&s.projection,
                    (const D3DXMATRIX*)&s.view, &identity);
    return POINT{LONG(screen.x), LONG(screen.y)};
}

// A screenshot's pixels (empty when it is missing or not 1280 x 720).
inline std::vector<uint32_t> Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    d3dxpic::Picture pic;
    std::string error;
    if (!d3dxpic::DecodePicture(bytes.data(), bytes.size(), &pic, &error) || pic.width != kWidth ||
        pic.height != kHeight)
        return {};
    std::vector<uint32_t> argb(size_t(kWidth) * kHeight);
    d3dxpic::ReadArgb(pic.format, pic.Level(0, 0),
                      d3dxpic::RowPitch(*d3dxpic::FindPixelFormat(pic.format), pic.width), pic.width,
                      pic.height, argb.data());
    return argb;
}

// Pixels that differ clearly between two shots in a box around a screen point.
inline int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, POINT at, int half) {
    int n = 0;
    for (int y = std::max(0, int(at.y) - half); y < std::min(kHeight, int(at.y) + half); ++y)
        for (int x = std::max(0, int(at.x) - half); x < std::min(kWidth, int(at.x) + half); ++x) {
            const uint32_t p = a[size_t(y) * kWidth + x], q = b[size_t(y) * kWidth + x];
            int d = 0;
            for (int shift : {0, 8, 16})
                d += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
            n += d > 24;
        }
    return n;
}

// Pixels within a box whose colour lies close to `rgb`.
inline int Coloured(const std::vector<uint32_t>& shot, RECT box, uint32_t rgb) {
    int n = 0;
    for (int y = std::max(0, int(box.top)); y < std::min(kHeight, int(box.bottom)); ++y)
        for (int x = std::max(0, int(box.left)); x < std::min(kWidth, int(box.right)); ++x) {
            const uint32_t p = shot[size_t(y) * kWidth + x];
            int d = 0;
            for (int shift : {0, 8, 16})
                d += std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF));
            n += d < 40;
        }
    return n;
}

} // namespace demostage
