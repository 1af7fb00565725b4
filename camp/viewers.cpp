#include "camp/viewers.h"

#include "battle/state/btText.h"
#include "camp/camp_globals.h"
#include "camp/itemlike_menu.h"
#include "camp/system_t.h"
#include "data/BattleTextSource.h"
#include "data/GameStateInterface.h"
#include "data/ItemText.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "ui/widget/font_text.h"
#include "ui/widget/panels.h"

#include <algorithm>
#include <cstdio>

namespace quillon::camp {

namespace {

uint32_t g_serial = 0;

constexpr float kViewersLine = 24.0f;
constexpr uint32_t kPlain = 0xffffffff;

// A part of several lines.
class lines_t : public base_viewer_t::part_t {
  public:
    void lines(std::vector<view_line_t>& out) const override {
        out.insert(out.end(), content.begin(), content.end());
    }
    std::vector<view_line_t> content;
};

std::u16string wide(const basic_string_t<char16_t>& s) {
    return std::u16string(s.c_str(), size_t(s.size()));
}

std::u16string number(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// Lays the lines out as font texts from the top left, one per line.
void lay_out_texts(std::vector<std::shared_ptr<widget::font_text_t>>& texts,
                   const std::vector<view_line_t>& lines, float x, float y, uint32_t plain) {
    while (texts.size() < lines.size())
        texts.push_back(std::make_shared<widget::font_text_t>(20, D3DXVECTOR2{0, 0}, kPlain, 1.0));
    for (size_t i = 0; i < lines.size(); ++i) {
        widget::font_text_t& text = *texts[i];
        text.set_align(-1, -1);
        text.set_position(D3DXVECTOR2{x, y + kViewersLine * float(i)});
        text.set_color(lines[i].colour ? lines[i].colour : plain);
        text.set_text(basic_string_t<WCHAR>(lines[i].text.c_str(), int32_t(lines[i].text.size())));
    }
}

} // namespace

// ---- base ----

base_viewer_t::base_viewer_t(system_t& system, int32_t priority)
    : draw::node_t(draw::priority_id(priority)), system(&system) {}

base_viewer_t::~base_viewer_t() = default;

void base_viewer_t::register_part(const std::shared_ptr<part_t>& part) {
    if (!part)
        return;
    std::erase_if(parts_, [](const std::weak_ptr<part_t>& p) { return p.expired(); });
    parts_.push_back(part);
}

std::vector<view_line_t> base_viewer_t::live_lines() {
    std::vector<view_line_t> out;
    std::erase_if(parts_, [](const std::weak_ptr<part_t>& p) { return p.expired(); });
    for (const std::weak_ptr<part_t>& weak : parts_)
        if (std::shared_ptr<part_t> part = weak.lock())
            part->lines(out);
    return out;
}

bool base_viewer_t::shown() {
    return true;
}

std::vector<base_viewer_t::placed_line_t> base_viewer_t::placed_lines() const {
    std::vector<placed_line_t> out;
    for (size_t i = 0; i < drawn_.size() && i < texts_.size(); ++i) {
        const D3DXVECTOR2 at = texts_[i]->position();
        out.push_back({drawn_[i].text, at.x, at.y, at.x + texts_[i]->width()});
    }
    return out;
}

// ---- balloon viewer ----

void balloon_viewer_t::text_part_t::lines(std::vector<view_line_t>& out) const {
    out.push_back(line);
}

balloon_viewer_t::balloon_viewer_t(system_t& system) : base_viewer_t(system, 0x7fffff70) {}

balloon_viewer_t::~balloon_viewer_t() = default;

std::shared_ptr<void> balloon_viewer_t::show() {
    std::shared_ptr<void> token = token_.lock();
    if (!token) {
        token = std::make_shared<int32_t>(0);
        token_ = token;
    }
    return token;
}

bool balloon_viewer_t::shown() {
    return !token_.expired();
}

std::shared_ptr<balloon_viewer_t::part_t> balloon_viewer_t::blank_part() {
    return add(std::shared_ptr<part_t>(std::make_shared<text_part_t>(std::u16string(), 0)));
}

std::shared_ptr<balloon_viewer_t::part_t> balloon_viewer_t::text_part(const std::u16string& text,
                                                                      uint32_t colour) {
    return add(std::shared_ptr<part_t>(std::make_shared<text_part_t>(text, colour)));
}

std::shared_ptr<balloon_viewer_t::part_t> balloon_viewer_t::help_part(int32_t text_id) {
    auto part = std::make_shared<lines_t>();
    part->content.push_back({camp_text(text_id), 0xff2040a0});
    const std::u16string help = camp_text_at(text_id, 1);
    if (!help.empty())
        part->content.push_back({help, 0});
    return add(std::shared_ptr<part_t>(part));
}

namespace {

// The name and the description lines of a group 1 entry.
std::shared_ptr<balloon_viewer_t::part_t> named_part(int32_t id) {
    auto part = std::make_shared<lines_t>();
    part->content.push_back({data::battle_texts().text(1, id).value_or(std::u16string()), 0xff2040a0});
    const std::u16string about = data::battle_texts().text_at(1, id, 1).value_or(std::u16string());
    size_t start = 0;
    while (start < about.size()) {
        size_t end = about.find(u'\n', start);
        if (end == std::u16string::npos)
            end = about.size();
        part->content.push_back({about.substr(start, end - start), 0});
        start = end + 1;
    }
    return part;
}

} // namespace

std::shared_ptr<balloon_viewer_t::part_t>
balloon_viewer_t::skill_part(int32_t skill_id, std::pair<int32_t, int32_t>, const uint8_t*) {
    return add(named_part(skill_id));
}

std::shared_ptr<balloon_viewer_t::part_t> balloon_viewer_t::unit_part(int32_t unit_id) {
    return add(named_part(unit_id));
}

std::shared_ptr<balloon_viewer_t::part_t> balloon_viewer_t::item_part(const data::item_t& item, int32_t,
                                                                      int32_t preview) {
    data::item_t shown = item;
    if (preview > 0 && shown.is_unique()) {
        shown.owner() = 0;
        shown.level() += preview;
    }
    auto part = std::make_shared<lines_t>();
    part->content.push_back({data::item_long_description(shown), 0xff2040a0});
    const std::u16string detail = data::item_detail_or_note(shown);
    size_t start = 0;
    while (start < detail.size()) {
        size_t end = detail.find(u'\n', start);
        if (end == std::u16string::npos)
            end = detail.size();
        std::u16string line = detail.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        part->content.push_back({line, 0});
        start = end + 1;
    }
    return add(std::shared_ptr<part_t>(part));
}

void balloon_viewer_t::add_under_line(int32_t a, int32_t b, float x0, float y0, float x1, float y1) {
    if (!has_part_list)
        return;
    auto line = std::make_shared<under_line_part_t>();
    line->a = a;
    line->b = b;
    line->x0 = x0;
    line->y0 = y0;
    line->x1 = x1;
    line->y1 = y1;
    under_lines_.push_back(line);
    register_part(line);
}

void balloon_viewer_t::prepare(const graphic::draw_context_t& context) {
    drawn_.clear();
    box_rect_ = {0, 0, 0, 0};
    if (!shown())
        return;
    drawn_ = live_lines();
    while (!drawn_.empty() && drawn_.back().text.empty())
        drawn_.pop_back();
    if (drawn_.empty())
        return;
    const float height = kViewersLine * float(drawn_.size()) + 24.0f;
    const widget::frect_t rect{860.0f, 133.0f, 1250.0f, 133.0f + height};
    box_rect_ = {rect.left, rect.top, rect.right, rect.bottom};
    if (!box_)
        box_ = std::make_shared<widget::balloon_box_t>(rect);
    box_->set_rect(rect);
    box_->set_backdrop(true);
    // Dark lines on the light balloon.
    lay_out_texts(texts_, drawn_, rect.left + 16.0f, rect.top + 12.0f, 0xff202020);
    box_->prepare(context);
    for (size_t i = 0; i < drawn_.size(); ++i)
        texts_[i]->prepare(context);
}

void balloon_viewer_t::draw(const graphic::draw_context_t& context) {
    if (drawn_.empty() || !box_)
        return;
    box_->draw(context);
    for (size_t i = 0; i < drawn_.size(); ++i)
        texts_[i]->draw(context);
}

// ---- status viewer ----

void status_viewer_t::equipment_t::lines(std::vector<view_line_t>& out) const {
    static const char16_t* const names[4] = {u"HP", u"ATK", u"DEF", u"MAG"};
    for (int k = 0; k < 4; ++k) {
        std::u16string line = names[k];
        line += u" " + number("%.0f", stats.current[k]);
        if (stats.difference[k] != 0)
            line += number(stats.difference[k] > 0 ? " (+%.0f)" : " (%.0f)", stats.difference[k]);
        out.push_back({line, stats.difference[k] > 0   ? 0xff6ab5ffu
                             : stats.difference[k] < 0 ? 0xffff796au
                                                       : 0u});
    }
    for (const basic_string_t<char16_t>& text : stats.texts)
        if (text.size() > 0)
            out.push_back({wide(text), 0});
}

void status_viewer_t::lines_part_t::lines(std::vector<view_line_t>& out) const {
    out.insert(out.end(), content.begin(), content.end());
}

status_viewer_t::status_viewer_t(system_t& system) : base_viewer_t(system, 0x7fffff60) {}

status_viewer_t::~status_viewer_t() = default;

uint32_t status_viewer_t::last_serial() {
    return g_serial;
}

void status_viewer_t::refresh() {
    base_lines_.clear();
    figures_ = {};
    const int32_t unit = current_player_unit();
    io_t* io = system ? system->io_ptr : nullptr;
    const std::u16string name = wide(btText::name(unit));
    if (!name.empty())
        base_lines_.push_back({name, 0xff00ffff});
    if (!io)
        return;
    const level_info_t level = io->player_level_info();
    base_lines_.push_back({u"Lv " + number("%.0f", double(level.level)), 0});
    // Without a leader there are no figures to show.
    if (!info::unit_row(unit))
        return;
    // The same record the battle's figures come from: the stats at the level, the passives and what is worn.
    const data::equipment_stats_t figures = io->player_equipment_stats(nullptr, true, 0);
    // Outside a battle the status record keeps only the life left (the largest value while it is full); the
    // maximum is the record's first figure, as the battle's maximum life is.
    const life_t life = io->player_life();
    const double maximum = io->is_battle() ? life.max : double(figures.current[0]);
    const double current = std::clamp(life.current, 0.0, maximum);
    base_lines_.push_back({u"HP " + number("%.0f", current) + u"/" + number("%.0f", maximum), 0});
    figures_ = {u"ATK " + number("%.0f", double(figures.current[1])) + u"  DEF " +
                    number("%.0f", double(figures.current[2])),
                0};
}

std::shared_ptr<status_viewer_t::part_t> status_viewer_t::make_lines(int32_t unit, int32_t, int32_t, int32_t,
                                                                     int32_t, const int32_t c[4],
                                                                     const int32_t[3], int32_t) {
    auto part = std::make_shared<lines_part_t>();
    part->unit = unit;
    part->content.push_back({wide(btText::name(unit)), 0xff00ffff});
    for (int k = 0; k < 3; ++k)
        if (c[k] != 0 && k != 1)
            part->content.push_back({number("%+.0f", c[k]), delta_colour(c[k])});
    return add(std::shared_ptr<part_t>(part));
}

std::shared_ptr<status_viewer_t::equipment_t>
status_viewer_t::make_equipment_part(const data::item_t& item, bool equip, int32_t delta) {
    const int32_t player = current_player_unit();
    auto part = std::make_shared<equipment_t>();
    part->serial = ++g_serial;
    io_t* io = system ? system->io_ptr : nullptr;
    if (io)
        part->stats = io->equipment_stats_of(player, &item, equip, delta_colour(delta));
    register_part(part);
    return part;
}

bool status_viewer_t::shown() {
    return true;
}

std::vector<view_line_t> status_viewer_t::buildup_lines(int32_t unit) {
    std::vector<view_line_t> out;
    if (!data::valet_exists(unit))
        return out;
    out.push_back({u"Lv " + number("%.0f", double(data::valet_best_level(unit))) + u"/" +
                       number("%.0f", double(data::max_level())),
                   0});
    const std::vector<int32_t> costs = data::valet_buildup_costs(unit, false);
    if (!costs.empty())
        out.push_back({u"Next " + number("%.0f", double(costs.front())), 0});
    return out;
}

std::vector<std::vector<view_line_t>> status_viewer_t::shown_blocks() {
    refresh();
    // While a build-up screen is open the viewer shows the valets' build-up form, not the player's status.
    const bool buildup = buildup_screen_open();
    std::vector<std::vector<view_line_t>> out;
    // Screens above one another describe the same unit: only the newest block of each unit shows.
    std::erase_if(parts_, [](const std::weak_ptr<part_t>& p) { return p.expired(); });
    std::vector<std::shared_ptr<part_t>> shown;
    std::vector<int32_t> units;
    bool comparing = false;
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
        std::shared_ptr<part_t> part = it->lock();
        if (auto* block = dynamic_cast<lines_part_t*>(part.get())) {
            if (std::find(units.begin(), units.end(), block->unit) != units.end())
                continue;
            units.push_back(block->unit);
        }
        comparing = comparing || dynamic_cast<equipment_t*>(part.get()) != nullptr;
        shown.push_back(std::move(part));
    }
    if (!buildup && !base_lines_.empty()) {
        out.push_back(base_lines_);
        if (!comparing && !figures_.text.empty())
            out.back().push_back(figures_);
    }
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        std::vector<view_line_t> lines;
        (*it)->lines(lines);
        if (auto* block = dynamic_cast<lines_part_t*>(it->get()); block && buildup) {
            const std::vector<view_line_t> form = buildup_lines(block->unit);
            lines.insert(lines.end(), form.begin(), form.end());
        }
        if (!lines.empty())
            out.push_back(std::move(lines));
    }
    return out;
}

std::vector<view_line_t> status_viewer_t::shown_lines() {
    std::vector<view_line_t> out;
    for (const std::vector<view_line_t>& block : shown_blocks())
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

void status_viewer_t::prepare(const graphic::draw_context_t& context) {
    // Each block starts a column; a block taller than the panel goes on in the next one.
    std::vector<std::vector<view_line_t>> columns;
    for (const std::vector<view_line_t>& block : shown_blocks())
        for (size_t at = 0; at < block.size(); at += size_t(panel_rows))
            columns.emplace_back(block.begin() + std::ptrdiff_t(at),
                                 block.begin() +
                                     std::ptrdiff_t(std::min(block.size(), at + size_t(panel_rows))));
    drawn_.clear();
    std::vector<size_t> first_of_column;
    size_t rows = 0;
    for (const std::vector<view_line_t>& column : columns) {
        first_of_column.push_back(drawn_.size());
        drawn_.insert(drawn_.end(), column.begin(), column.end());
        rows = std::max(rows, column.size());
    }
    if (drawn_.empty()) {
        box_rect_ = {0, 0, 0, 0};
        return;
    }
    constexpr float pad = 12.0f, inset = 16.0f, gap = 24.0f;
    const float height = panel_line * float(rows) + 2 * pad;
    const float top = panel_bottom - height;
    // The texts are laid out once to measure them, then placed column by column.
    lay_out_texts(texts_, drawn_, 0, 0, kPlain);
    for (size_t i = 0; i < drawn_.size(); ++i)
        texts_[i]->prepare(context);
    float x = panel_left + inset;
    for (size_t c = 0; c < columns.size(); ++c) {
        float widest = 0;
        for (size_t k = 0; k < columns[c].size(); ++k) {
            widget::font_text_t& text = *texts_[first_of_column[c] + k];
            text.set_position(D3DXVECTOR2{x, top + pad + panel_line * float(k)});
            widest = std::max(widest, text.width());
        }
        x += widest + (c + 1 < columns.size() ? gap : 0.0f);
    }
    const widget::frect_t rect{panel_left, top, std::max(panel_left + 300.0f, x + inset), panel_bottom};
    box_rect_ = {rect.left, rect.top, rect.right, rect.bottom};
    if (!box_)
        box_ = std::make_shared<widget::frame_box_t>(rect);
    box_->set_rect(rect);
    box_->prepare(context);
    for (size_t i = 0; i < drawn_.size(); ++i)
        texts_[i]->prepare(context);
}

void status_viewer_t::draw(const graphic::draw_context_t& context) {
    if (drawn_.empty() || !box_)
        return;
    box_->draw(context);
    for (size_t i = 0; i < drawn_.size(); ++i)
        texts_[i]->draw(context);
}

// ---- accessors and front ends ----

std::shared_ptr<balloon_viewer_t> current_balloon_viewer() {
    std::shared_ptr<system_t> system = current_system();
    return system ? system->balloon_viewer : nullptr;
}

std::shared_ptr<status_viewer_t> current_status_viewer() {
    std::shared_ptr<system_t> system = current_system();
    return system ? system->status_viewer : nullptr;
}

std::shared_ptr<void> help_part(int32_t text_id) {
    std::shared_ptr<balloon_viewer_t> viewer = current_balloon_viewer();
    return viewer ? viewer->help_part(text_id) : nullptr;
}

std::shared_ptr<void> text_part(const std::u16string& text) {
    std::shared_ptr<balloon_viewer_t> viewer = current_balloon_viewer();
    return viewer ? viewer->text_part(text) : nullptr;
}

uint32_t delta_colour(int32_t delta) {
    return delta > 0 ? 0xff6ab5ffu : delta < 0 ? 0xffff796au : 0u;
}

namespace {

std::shared_ptr<void> lines_of(status_viewer_t* viewer, int32_t unit, int32_t n, int32_t f, int32_t v,
                               int32_t s, std::array<int32_t, 4> c, std::array<int32_t, 3> e, int32_t kind) {
    if (!viewer)
        return nullptr;
    return viewer->make_lines(unit, n, f, v, s, c.data(), e.data(), kind);
}

} // namespace

std::shared_ptr<void> status_line_builder(status_viewer_t* viewer, int32_t unit, int32_t kind) {
    return lines_of(viewer, unit, 0, 0, 0, 1, {0, 4, 0, 0}, {0, 0, 0}, kind);
}

std::shared_ptr<void> status_lines_plain(status_viewer_t* viewer, int32_t unit) {
    return lines_of(viewer, unit, 0, 0, 0, 0, {0, 4, 0, 0}, {0, 0, 0}, 0);
}

std::shared_ptr<void> status_lines_with_value(status_viewer_t* viewer, int32_t unit, int32_t v) {
    return lines_of(viewer, unit, 0, 0, v, 1, {0, 4, 0, 0}, {0, 0, 0}, 0);
}

std::shared_ptr<void> buildup_preview_part(status_viewer_t* viewer, int32_t unit, int32_t n, int32_t kind) {
    return lines_of(viewer, unit, n, 1, 0, 1, {0, 4, 0, 0}, {0, 0, 0}, kind);
}

std::shared_ptr<void> status_lines_with_extra(status_viewer_t* viewer, int32_t unit, const int32_t& e0,
                                              int32_t kind) {
    return lines_of(viewer, unit, 0, 0, 0, 1, {0, 4, 0, 0}, {e0, 0, 1}, kind);
}

std::shared_ptr<void> status_lines_with_change(status_viewer_t* viewer, int32_t unit, int32_t c0, int32_t c1,
                                               int32_t c2) {
    return lines_of(viewer, unit, 0, 0, 0, 1, {c0, c1, c2, 0}, {0, 0, 0}, 2);
}

std::shared_ptr<void> status_lines_with_first_change(status_viewer_t* viewer, int32_t unit, int32_t c0,
                                                     int32_t kind) {
    return lines_of(viewer, unit, 0, 0, 0, 1, {c0, 4, 0, 1}, {0, 0, 0}, kind);
}

} // namespace quillon::camp
