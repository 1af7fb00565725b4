#include "battle/interface/actor/actor_table.h"

#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/model_t.h"
#include "data/MasterTables.h"
#include "graphics/mesh/Model.h"
#include "qlib/TextEncoding.h"

#include <array>
#include <cmath>

namespace quillon::Interface {

namespace {

using actor_table_t = fld_t<actorinf_t, actorinf_t::fld_less>;

std::u16string actor_table_widen(const std::string& narrow) {
    std::u16string out;
    TRANS_CODE::StringWriter<char16_t> writer(out);
    TRANS_CODE::to_wide_writer(CP_THREAD_ACP, narrow.data(), int32_t(narrow.size()), writer);
    return out;
}

} // namespace

std::optional<actorinf_t> actor_row(int32_t race) {
    // The registry's tables live as long as the program: looked up by name once.
    static info::any_table_t* const table = info::find_master_table(u"btActor");
    if (!table)
        return std::nullopt;
    return static_cast<actor_table_t*>(table)->find(race);
}

const motion_entry_t& motion_table_entry(int32_t id) {
    static const std::array<motion_entry_t, 13> entries = [] {
        std::array<motion_entry_t, 13> e;
        auto set = [&e](size_t i, const char* name, int32_t face, bool flag) {
            e[i] = {basic_string_t<char>(name), face, flag};
        };
        set(0, "", -1, false);
        set(1, "STAND", 6, false);
        set(2, "HUNGRY", 7, false);
        set(3, "HUNGRY", 6, false);
        set(4, "FREEZE", 1, false);
        set(5, "HUG", 5, false);
        set(6, "DAMAGE", 0, true);
        set(7, "DEAD", 2, true);
        set(8, "READY", 3, true);
        set(9, "CHARGE", 3, true);
        set(10, "CAST", 3, true);
        set(11, "DAMAGE", 0, true);
        set(12, "RUN", 5, false); // id 111
        return e;
    }();
    if (id >= 0 && id <= 11)
        return entries[size_t(id)];
    if (id >= 12 && id <= 110)
        return entries[11];
    if (id == 111)
        return entries[12];
    return entries[0];
}

std::shared_ptr<const puppet::face_fallback_map_t> face_fallbacks() {
    static const std::shared_ptr<const puppet::face_fallback_map_t> table =
        std::make_shared<const puppet::face_fallback_map_t>(puppet::face_fallback_map_t{{2, {0}}, {4, {3}}});
    return table;
}

basic_string_t<char16_t> actor_model_path(const actorinf_t& row) {
    const std::u16string name = actor_table_widen(row.model_name());
    const float sign = row.folder_sign();
    const std::u16string folder = (sign >= 0.0f || std::isnan(sign)) ? u"ENEMY" : u"OBJ";
    std::u16string path = folder + u"\\" + name;
    if (name.size() >= 2 && name[0] == u'.' && name[1] == u'.') {
        WCHAR canonical[MAX_PATH];
        if (PathCanonicalizeW(canonical, path.c_str())) {
            const WCHAR* p = canonical;
            while (*p == u'\\')
                ++p;
            if (*p)
                path = p;
        }
    }
    basic_string_t<char16_t> out(path.c_str(), int32_t(path.size()));
    out.make_upper();
    return out;
}

std::pair<std::shared_ptr<puppet::puppet_t>, std::shared_ptr<double>>
make_actor_puppet(core::core_t* core, const actorinf_t& row, bool in_field, float unit_scale, float alpha,
                  bool puppet_option, bool register_puppet) {
    using puppet::puppet_t;
    const float s = unit_scale * row.scale();
    const bool fast_turn = !puppet_option;
    const bool unregistered = !register_puppet;
    std::shared_ptr<puppet_t> made;
    const int32_t kind = row.kind();
    if (kind == 'E') {
        made = std::make_shared<puppet_t>(core, row.sprite_no(), in_field, 0, s, row.folder_sign(),
                                          row.effect_param(), unregistered);
    } else if (kind == 'M') {
        const basic_string_t<char16_t> path = actor_model_path(row);
        made = std::make_shared<puppet_t>(core, kind, path, s, fast_turn, unregistered);
        puppet::implement_t& body = *made->impl;
        if ((row.flags2() & actor_faces) && !body.face) {
            WCHAR folder[MAX_PATH] = {};
            const int32_t n = std::min<int32_t>(path.length(), MAX_PATH - 1);
            std::copy(path.c_str(), path.c_str() + n, folder);
            PathRemoveFileSpecW(folder);
            auto* model = dynamic_cast<puppet::model_t*>(body.holder.get());
            if (model && model->model && model->model->object && body.record->faces) {
                auto face = std::make_unique<puppet::implement_t::face_t>(
                    basic_string_t<char16_t>(folder), *body.record->faces, model->model->object,
                    face_fallbacks());
                if (face->usable())
                    body.face = std::move(face);
            }
        }
    } else {
        static const basic_string_t<char16_t> item(u"BATTLE\\ITEM");
        basic_string_t<char16_t> name;
        if (kind == 'S' && row.sprite_no() == -1)
            name = item;
        else
            name.format(u"UNIT\\CH%03d", row.sprite_no());
        made = std::make_shared<puppet_t>(core, kind, name, s, fast_turn, unregistered);
    }
    std::shared_ptr<double> factor;
    if (alpha != 1.0f && made)
        factor = made->add_fade(alpha);
    return {made, factor};
}

} // namespace quillon::Interface
