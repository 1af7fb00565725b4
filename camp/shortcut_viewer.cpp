#include "camp/shortcut_viewer.h"

#include "camp/itemlike_menu.h"
#include "camp/shortcut_keys.h"
#include "camp/system_t.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "qlib/LocalText.h"
#include "ui/widget/font_text.h"
#include "ui/widget/panels.h"

namespace quillon::camp {

namespace {

constexpr int32_t kPriority = 0x7fff8014;
constexpr uint32_t kShortcutViewerTitleColour = 0xff3f7f3f, kSlotColour = 0xff000000,
                   kChangedColour = 0xffeb9358;
constexpr int32_t kEmptySlotText = 106, kTitleText = 196;
constexpr float kWidth = 240.0f, kHeight = 260.0f, kLift = 143.0f;

// The edited slot's line while a screen holds it.
class slot_line_part_t : public base_viewer_t::part_t {
  public:
    explicit slot_line_part_t(shortcut_viewer_t::line_t line) : line(std::move(line)) {}
    void lines(std::vector<view_line_t>& out) const override { out.push_back({line.text, line.colour}); }
    shortcut_viewer_t::line_t line;
};

std::u16string slot_text(int32_t slot, int32_t id) {
    const std::u16string name = id == 0 ? camp_text(kEmptySlotText) : name_of(id);
    return INTERNATIONAL::format_local(u"%d %s", {int64_t(shortcut_number(slot)), std::u16string_view(name)});
}

} // namespace

std::u16string name_of(int32_t id) {
    return data::battle_texts().text(1, id).value_or(std::u16string());
}

shortcut_viewer_t::shortcut_viewer_t(system_t& system, float x, float y, int32_t kind, int32_t slot,
                                     entry_t entry)
    : base_viewer_t(system, kPriority), x(x), y(y - kLift), kind(kind), slot(slot), entry(entry) {
    fixed.push_back({0, camp_text(kTitleText), kShortcutViewerTitleColour});
    if (kind != 10)
        return;
    const data::shortcuts_t& slots = data::shortcut();
    for (int32_t i = 0; i < 10; ++i)
        if (i != slot)
            fixed.push_back({i + 1, slot_text(i, slots[size_t(i)].first), kSlotColour});
}

shortcut_viewer_t::~shortcut_viewer_t() = default;

std::shared_ptr<void> shortcut_viewer_t::slot_line(int32_t text_id) {
    if (kind != 10)
        return nullptr;
    line_t line{slot + 1, {}, kChangedColour};
    if (text_id == 78 || text_id == 80) {
        line.text = slot_text(slot, entry.first);
    } else if (text_id == 79 || text_id == 81) {
        line.text = slot_text(slot, 0);
    } else {
        line.text = slot_text(slot, data::shortcut()[size_t(slot)].first);
        line.colour = kSlotColour;
    }
    auto part = std::make_shared<slot_line_part_t>(std::move(line));
    register_part(part);
    return part;
}

std::vector<shortcut_viewer_t::line_t> shortcut_viewer_t::shown_lines() {
    std::vector<line_t> out = fixed;
    std::erase_if(parts_, [](const std::weak_ptr<part_t>& p) { return p.expired(); });
    // The newest line a screen holds is the slot's.
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it)
        if (auto* line = dynamic_cast<slot_line_part_t*>(it->lock().get())) {
            out.push_back(line->line);
            break;
        }
    return out;
}

void shortcut_viewer_t::prepare(const graphic::draw_context_t& context) {
    drawn_ = shown_lines();
    const widget::frect_t rect{x, y, x + kWidth, y + kHeight};
    if (!box_)
        box_ = std::make_shared<widget::balloon_box_t>(rect);
    box_->set_rect(rect);
    while (texts_.size() < drawn_.size())
        texts_.push_back(std::make_shared<widget::font_text_t>(20, D3DXVECTOR2{0, 0}, 0xffffffff, 1.0));
    for (size_t i = 0; i < drawn_.size(); ++i) {
        widget::font_text_t& text = *texts_[i];
        text.set_align(-1, -1);
        text.set_position(D3DXVECTOR2{x, y + line_y(drawn_[i].n)});
        text.set_color(drawn_[i].colour);
        text.set_text(basic_string_t<WCHAR>(drawn_[i].text.c_str(), int32_t(drawn_[i].text.size())));
    }
    box_->prepare(context);
    for (size_t i = 0; i < drawn_.size(); ++i)
        texts_[i]->prepare(context);
}

void shortcut_viewer_t::draw(const graphic::draw_context_t& context) {
    if (!box_)
        return;
    box_->draw(context);
    for (size_t i = 0; i < drawn_.size(); ++i)
        texts_[i]->draw(context);
}

std::shared_ptr<shortcut_viewer_t> make_shortcut_viewer(system_t& system, float x, float y, int32_t kind,
                                                        int32_t slot, shortcut_viewer_t::entry_t entry) {
    auto viewer = std::make_shared<shortcut_viewer_t>(system, x, y, kind, slot, entry);
    system.drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(viewer));
    return viewer;
}

} // namespace quillon::camp
