#include "camp/counter_viewers.h"

#include "battle/state/btText.h"
#include "camp/battle_seams.h"
#include "camp/system_t.h"
#include "data/GameState.h"
#include "data/Valets.h"
#include "ui/widget/font_text.h"
#include "ui/widget/panels.h"
#include "ui/widget/solid_box.h"

#include <algorithm>
#include <cstdio>

namespace quillon::camp {

namespace {

constexpr int32_t kMoneyVariable = 3, kYoukonVariable = 4;
constexpr float kCounterViewersLine = 24.0f;

int32_t game_value(int32_t index) {
    const std::vector<int32_t>& values = data::ivalues();
    return values.size() > size_t(index) ? values[size_t(index)] : 0;
}

std::u16string figure(const char* format, int32_t value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, value);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

template <class T> std::shared_ptr<T> newest_live(std::vector<std::weak_ptr<T>>& list) {
    std::erase_if(list, [](const std::weak_ptr<T>& p) { return p.expired(); });
    return list.empty() ? nullptr : list.back().lock();
}

} // namespace

// ---- money viewer ----

dynamic_money_viewer_t::dynamic_money_viewer_t(system_t& system, int32_t currency_kind)
    : base_viewer_t(system, 0x7fffff60), currency_kind(currency_kind) {}

dynamic_money_viewer_t::~dynamic_money_viewer_t() = default;

int32_t dynamic_money_viewer_t::current_amount() const {
    return game_value(kMoneyVariable);
}

void dynamic_money_viewer_t::set_amount(int32_t amount) {
    data::set_ivalue(kMoneyVariable, std::max(amount, 0));
}

void dynamic_money_viewer_t::refresh() {
    // The figures are read at every frame; a refresh only drops handles that ended.
    newest_live(changes_);
    newest_live(values_);
}

std::shared_ptr<void> dynamic_money_viewer_t::change(int32_t delta) {
    auto handle = std::make_shared<change_t>();
    handle->delta = delta;
    changes_.push_back(handle);
    return handle;
}

std::shared_ptr<void> dynamic_money_viewer_t::push_value(const std::shared_ptr<int32_t>& value, bool) {
    if (!value)
        return nullptr;
    values_.push_back(value);
    return value;
}

void dynamic_money_viewer_t::figures(int32_t& amount, int32_t& after) {
    std::shared_ptr<int32_t> pushed = newest_live(values_);
    // A negative value is a display mode of the youkon screens, not an amount: the money shows as it is.
    amount = pushed && *pushed >= 0 ? *pushed : current_amount();
    after = amount;
    if (std::shared_ptr<change_t> live = newest_live(changes_))
        after = int32_t(std::clamp<int64_t>(int64_t(amount) + live->delta, INT32_MIN, INT32_MAX));
}

void dynamic_money_viewer_t::shown_lines(std::vector<view_line_t>& out) {
    int32_t amount = 0, after = 0;
    figures(amount, after);
    out.push_back({(currency_kind == 0 ? u"Money " : u"Points ") + figure("%d", amount), 0});
    if (after != amount)
        out.push_back({figure("%+d", after - amount) + u"  \u2192 " + figure("%d", after),
                       after < 0 ? 0xffff796au : delta_colour(after - amount)});
}

void dynamic_money_viewer_t::prepare(const graphic::draw_context_t& context) {
    drawn_.clear();
    shown_lines(drawn_);
    const float height = kCounterViewersLine * float(drawn_.size()) + 24.0f;
    const widget::frect_t rect{950.0f, 700.0f - height, 1250.0f, 700.0f};
    box_rect_ = {rect.left, rect.top, rect.right, rect.bottom};
    if (!box_)
        box_ = std::make_shared<widget::frame_box_t>(rect);
    box_->set_rect(rect);
    while (texts_.size() < drawn_.size())
        texts_.push_back(std::make_shared<widget::font_text_t>(20, D3DXVECTOR2{0, 0}, 0xffffffff, 1.0));
    for (size_t i = 0; i < drawn_.size(); ++i) {
        widget::font_text_t& text = *texts_[i];
        text.set_align(-1, -1);
        text.set_position(D3DXVECTOR2{rect.left + 16.0f, rect.top + 12.0f + kCounterViewersLine * float(i)});
        text.set_color(drawn_[i].colour ? drawn_[i].colour : 0xffffffff);
        text.set_text(basic_string_t<WCHAR>(drawn_[i].text.c_str(), int32_t(drawn_[i].text.size())));
    }
    box_->prepare(context);
    for (size_t i = 0; i < drawn_.size(); ++i)
        texts_[i]->prepare(context);
}

void dynamic_money_viewer_t::draw(const graphic::draw_context_t& context) {
    if (!box_)
        return;
    box_->draw(context);
    for (size_t i = 0; i < drawn_.size(); ++i)
        texts_[i]->draw(context);
}

// ---- youkon viewer ----

dynamic_youkon_viewer_t::dynamic_youkon_viewer_t(system_t& system) : dynamic_money_viewer_t(system, 0) {}

int32_t dynamic_youkon_viewer_t::current_youkon() const {
    return game_value(kYoukonVariable);
}

std::shared_ptr<void> dynamic_youkon_viewer_t::change_youkon(int32_t delta) {
    auto handle = std::make_shared<int32_t>(delta);
    youkon_changes_.push_back(handle);
    return handle;
}

void dynamic_youkon_viewer_t::youkon_figures(int32_t& amount, int32_t& after) {
    amount = current_youkon();
    after = amount;
    if (std::shared_ptr<int32_t> live = newest_live(youkon_changes_))
        after = int32_t(std::clamp<int64_t>(int64_t(amount) + *live, INT32_MIN, INT32_MAX));
}

void dynamic_youkon_viewer_t::shown_lines(std::vector<view_line_t>& out) {
    dynamic_money_viewer_t::shown_lines(out);
    int32_t amount = 0, after = 0;
    youkon_figures(amount, after);
    out.push_back({u"Youkon " + figure("%d", amount), 0});
    if (after != amount)
        out.push_back({figure("%+d", after - amount) + u"  \u2192 " + figure("%d", after),
                       after < 0 ? 0xffff796au : delta_colour(after - amount)});
}

// ---- growth report ----

growth_snapshot_t::growth_snapshot_t(int32_t valet)
    : valet(valet), level(data::valet_best_level(valet)),
      max_life(int32_t(std::clamp(data::valet_max_hp(valet), 0.0, 2147483647.0))),
      rank(data::valet_youriki_rank(valet)) {}

std::vector<std::u16string> growth_lines(const growth_snapshot_t& before) {
    const growth_snapshot_t now(before.valet);
    std::vector<std::u16string> lines;
    auto rose = [&](const char16_t* what, int32_t from, int32_t to) {
        if (to > from)
            lines.push_back(what + figure(" %d", from) + u" \u2192" + figure(" %d", to));
    };
    rose(u"Level", before.level, now.level);
    rose(u"HP", before.max_life, now.max_life);
    rose(u"Rank", before.rank, now.rank);
    return lines;
}

void show_growth_report(const growth_snapshot_t& before, std::function<void()> on_end) {
    const std::vector<std::u16string> lines = growth_lines(before);
    std::u16string text;
    if (!lines.empty()) {
        const basic_string_t<char16_t>& name = btText::name(before.valet);
        text.assign(name.c_str(), size_t(name.size()));
        for (const std::u16string& line : lines)
            text += (text.empty() ? u"" : u"\n") + line;
    }
    if (text.empty() || !battle_seams().notice(text, on_end)) {
        if (on_end)
            on_end();
    }
}

void show_growth_report(const growth_snapshot_t& before, system_t* system, parts_t parts,
                        std::function<void()> on_end, double time_offset) {
    if (system && !parts.empty())
        system->show_parts(parts);
    auto finish = [system, parts, on_end] {
        // The parts go with the report, unless the camp that shows them is gone.
        if (system && current_system().get() == system && !parts.empty())
            system->hide_parts(parts);
        if (on_end)
            on_end();
    };
    auto report = [before, finish] { show_growth_report(before, finish); };
    if (system && time_offset > 0.0)
        system->defer(report);
    else
        report();
}

dynamic_money_viewer_t* money_viewer(system_t* system) {
    return system ? dynamic_cast<dynamic_money_viewer_t*>(system->counter_viewer.get()) : nullptr;
}

// ---- flash ----

solid_flash_t::solid_flash_t(system_t&)
    : draw::node_t(draw::priority_id(0x7fffffa0)),
      box_(std::make_shared<widget::solid_box_t>(widget::frect_t{0, 0, 1280, 720}, 0xffffffff, 0.8)) {}

solid_flash_t::~solid_flash_t() = default;

void solid_flash_t::advance(const inputter::state_t& state) {
    elapsed += state.dt;
    if (elapsed >= duration)
        suicide();
}

void solid_flash_t::prepare(const graphic::draw_context_t& context) {
    box_->set_alpha(0.8 * std::max(0.0, 1.0 - elapsed / duration));
    box_->prepare(context);
}

void solid_flash_t::draw(const graphic::draw_context_t& context) {
    if (elapsed < duration)
        box_->draw(context);
}

void show_solid_flash(system_t* system) {
    if (!system)
        return;
    auto flash = std::make_shared<solid_flash_t>(*system);
    system->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(flash));
    system->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(flash));
    system->owned->adopt(flash);
}

} // namespace quillon::camp
