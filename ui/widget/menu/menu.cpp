#include "ui/widget/menu/menu.h"

#include "qlib/FileName.h"
#include "scene/core.h"
#include "scene/graphic_records.h"
#include "scene/screen_geometry.h"
#include "ui/widget/menu/aux_button.h"
#include "ui/widget/menu/icon_sheets.h"
#include "ui/widget/panels.h"

#include <algorithm>
#include <cstdio>

namespace quillon::widget::menu {

namespace {

int32_t g_live_menus = 0;
// The token every opened menu holds; while it lives the registry draws every text menu.
std::weak_ptr<int> g_open_token;

constexpr uint32_t kBackquoteFlag = 0x40000000u;
constexpr uint32_t kSegmentationBit = 0x2000000u;

std::u16string text_of(const menu_t::string_t& s) {
    return std::u16string(s.c_str(), size_t(s.size()));
}

void set_backquote_flag(menu2::CMenu2Item& item) {
    if (item.text.find(u'`') != std::u16string::npos)
        item.flags |= kBackquoteFlag;
    else
        item.flags &= ~kBackquoteFlag;
}

void set_shadow(menu2::CMenu2Item& item, D3DCOLOR colour) {
    if (item.shadowColor != colour) {
        item.shadowColor = colour;
        item.Touch();
    }
}

menu2::CMenu2Item make_item(uint32_t id, const std::u16string& text, D3DCOLOR colour) {
    return menu2::CMenu2Item(id, text, colour);
}

} // namespace

D3DCOLOR& default_shadow_color() {
    static D3DCOLOR colour = 0;
    return colour;
}

int32_t live_menu_count() {
    return g_live_menus;
}

void take_input(const inputter::state_t& state) {
    std::shared_ptr<core::core_t::state_maker_t> shared = core::core_t::state_maker_t::get_or_create();
    if (shared->current)
        shared->current->fresh_input = false;
    else
        const_cast<inputter::state_t&>(state).fresh_input = false; // outside a core's step
}

// ---- construction ----

menu_t::menu_t(int32_t priority, int32_t size, bool twoColumn, const D3DXVECTOR2& position, float width,
               int32_t rows, int32_t alignX, int32_t alignY)
    : draw::node_t(), inputter::node_t(priority), writable_position_t<menu_t, D3DXVECTOR2>(D3DXVECTOR2(
                                                      std::isnan(position.x) ? 640.0f : position.x,
                                                      std::isnan(position.y) ? 360.0f : position.y)),
      requestedPosition(position), requestedWidth(width), visibleRows(rows), fontSize(size),
      linePitch(size * 120 / 100), margin(u"  "), shadowColor(default_shadow_color()),
      builtCount_(unbuilt(geometry)) {
    ++g_live_menus;
    align_x_ = alignX;
    align_y_ = alignY;
    if (twoColumn)
        twoColumn_ = std::make_unique<two_column_t>();
    menu_ = std::make_shared<menu2::CMenu2>(std::pair{menu2::kAuto, menu2::kAuto},
                                            std::pair{menu2::kAuto, menu2::kAuto});
    raw_ = menu_.get();
    raw_->visible = false;
    raw_->SetWrap(false, true);
    raw_->decideWithoutPosition = false;
    raw_->cancelWithoutPosition = true;
    raw_->mousePlacement = 0;
    if (frame_backdrop_enabled())
        if (auto* standard = dynamic_cast<menu2::CStandardFrameAppearance*>(raw_->frameAppearance.get()))
            standard->backdrop = true;
    menu2::CWidget::AcquireLongCancel(raw_->longCancel, true);
    install_hooks();
}

menu_t::~menu_t() {
    --g_live_menus;
    onInputFilter = nullptr;
    onLayoutDone = nullptr;
    onCursorPlacement = nullptr;
    onDecide = nullptr;
    onCancel = nullptr;
    onRightAction = nullptr;
    onCloseAction = nullptr;
    for (auto& b : buttons_)
        b.reset();
    if (raw_) {
        // The grid menu may outlive us through another holder: its hooks must not call back here.
        raw_->onInput = nullptr;
        raw_->onInputFilter = nullptr;
        raw_->onSelect = nullptr;
        raw_->onCursorMove = nullptr;
        raw_->onDrawItem = menu2::CMenu2Item::CDefaultDraw();
        raw_->onDrawBegin = nullptr;
        raw_->onDrawEnd = nullptr;
    }
    menu_.reset();
    values_.clear();
    twoColumn_.reset();
    openToken_.reset();
}

// ---- rows ----

void menu_t::append_row(menu2::CMenu2Item first, menu2::CMenu2Item second, const any::CAny& value) {
    values_.push_back(value);
    const int r = int(values_.size());
    auto append = [&](menu2::CMenu2Item& item) {
        set_shadow(item, shadowColor);
        item.SetIntData(r);
        set_backquote_flag(item);
        raw_->changeFlags |= 0x7010001u;
        raw_->balloon.Reset();
        raw_->Items().push_back(std::move(item));
    };
    append(first);
    if (twoColumn_) {
        const int saved = raw_->currentColumn;
        if (raw_->GetColumnCount() > 1)
            raw_->currentColumn = 1;
        append(second);
        if (saved >= -1 && saved < raw_->GetColumnCount())
            raw_->currentColumn = saved;
    }
}

void menu_t::clear_rows() {
    {
        menu2::CMenu2::ColumnRestorer restore(*raw_);
        for (int c = 0; c < raw_->GetColumnCount(); ++c) {
            raw_->currentColumn = c;
            raw_->ClearColumn();
        }
    }
    values_.clear();
    raw_->changeFlags |= 0x7010001u;
    raw_->balloon.Reset();
}

void menu_t::add_text(const string_t& text, const any::CAny& value, D3DCOLOR colour, uint32_t id) {
    const std::u16string m = text_of(margin);
    append_row(make_item(id | 0x10000u, m + text_of(text) + m, colour), make_item(id, u"", colour), value);
}

void menu_t::add_item(int kind, const string_t& text, const any::CAny& value, D3DCOLOR colour, uint32_t id) {
    if (kind == 0) {
        add_text(text, value, colour, 0);
        return;
    }
    const uint32_t first = kind == 1 ? id | 0x20000u : id;
    append_row(make_item(first, text_of(margin) + text_of(text), colour), make_item(id, u"", colour), value);
}

void menu_t::add_pair(const string_t& second, const string_t& first, const any::CAny& value, D3DCOLOR colour,
                      uint32_t firstId, uint32_t secondId) {
    const std::u16string m = text_of(margin);
    append_row(make_item(firstId, m + text_of(first), colour),
               make_item(secondId | 0x20000u, text_of(second) + m, colour), value);
}

void menu_t::add_counted_text(const string_t& text, const any::CAny& value) {
    const std::u16string m = text_of(margin);
    char count[16];
    std::snprintf(count, sizeof count, "%d", -1);
    const std::u16string number(count, count + std::char_traits<char>::length(count));
    append_row(make_item(0, m + text_of(text), 0xFFFFFFFF), make_item(0x20000u, number + m, 0xFFFFFFFF),
               value);
}

void menu_t::add_line(const string_t& text, D3DCOLOR colour) {
    menu2::CMenu2Item first(menu2::kItemUnselectable, text_of(margin) + text_of(text), colour);
    first.flags = menu2::kItemUnselectable;
    menu2::CMenu2Item second(menu2::kItemUnselectable, u"", colour);
    append_row(std::move(first), std::move(second), any::CAny());
}

void menu_t::set_title(const string_t& text, D3DCOLOR colour) {
    const std::u16string m = text_of(margin);
    set_column_titles(make_item(0x1001Au, m + text_of(text) + m, colour), make_item(0, u"", colour));
}

void menu_t::set_column_titles(menu2::CMenu2Item first, menu2::CMenu2Item second) {
    const bool had = raw_->HasColumnCaptions();
    set_shadow(first, shadowColor);
    set_shadow(second, shadowColor);
    raw_->SetColumnCaption(std::move(first), 0);
    if (twoColumn_)
        raw_->SetColumnCaption(std::move(second), 1);
    if (raw_->HasColumnCaptions() != had)
        touch(geometry);
}

// ---- queries ----

int menu_t::row_count() const {
    return raw_->GetItemCount();
}

const any::CAny* menu_t::row_value_of(const menu2::CMenu2Item* item) const {
    if (!item)
        return nullptr;
    const int r = item->GetIntData();
    if (r < 1 || r > int(values_.size()))
        return nullptr;
    return &values_[size_t(r - 1)];
}

const any::CAny* menu_t::row_value_at(int index) const {
    if (index < 0 || index >= raw_->GetItemCount())
        return nullptr;
    const menu2::CMenu2Item* item = raw_->GetItemAt(menu2::Grid{raw_->currentColumn, index});
    return row_value_of(item);
}

void menu_t::for_each_row(const row_visitor_t& fn) {
    menu2::CMenu2::ColumnRestorer restore(*raw_);
    raw_->currentColumn = 0;
    const int count = raw_->GetItemCount();
    for (int i = 0; i < count; ++i) {
        menu2::CMenu2Item* first = raw_->GetItemAt(0, i);
        const any::CAny* value = row_value_of(first);
        if (!value)
            continue;
        menu2::CMenu2Item* second = twoColumn_ ? raw_->GetItemAt(1, i) : nullptr;
        if (!fn(*value, *first, second))
            break;
    }
}

int menu_t::visible_cursor_row() {
    raw_->Refresh();
    int reference;
    if (pendingRow != no_row)
        reference = pendingRow < 0 ? raw_->GetItemCount() - pendingRow : pendingRow;
    else
        reference = raw_->GetCursor().y;
    const float cell = raw_->cellHeight;
    const int first = cell > 0 ? int(round_half_even(raw_->GetScroll().second / cell)) : 0;
    return reference - first;
}

float menu_t::scroll_offset() {
    if (!std::isnan(pendingScroll))
        return pendingScroll;
    return raw_->GetScroll().second;
}

void menu_t::renotify_cursor() {
    if (raw_->onCursorMove) {
        auto hook = raw_->onCursorMove;
        hook(*raw_, raw_->GetCursor());
    }
}

void menu_t::set_icon_image(const string_t& name) {
    if (iconCells_ == 20 && iconName_ == name)
        return;
    iconCells_ = 20;
    iconName_ = name;
    touch(geometry);
    builtFontPixels_ = 0;
}

void menu_t::blacken_shadows(menu2::CMenu2& menu) {
    const bool captions = menu.HasColumnCaptions();
    menu2::CMenu2::ColumnRestorer restore(menu);
    for (int c = -1; c < menu.GetColumnCount(); ++c) {
        menu.currentColumn = c;
        for (menu2::CMenu2Item& item : menu.Items())
            set_shadow(item, 0xFF000000u);
    }
    if (captions)
        for (int c = 0; c < menu.GetColumnCount(); ++c)
            if (menu2::CMenu2Item* caption = menu.GetColumnCaption(c))
                set_shadow(*caption, 0xFF000000u);
}

bool menu_t::open_token_alive() {
    return !g_open_token.expired();
}

void menu_t::open() {
    menu2::CWidgets& registry = menu2::CWidgets::GetInstance();
    if (!openToken_) {
        openToken_ = g_open_token.lock();
        if (!openToken_) {
            openToken_ = std::make_shared<int>(0);
            g_open_token = openToken_;
        }
        registry.NewGroup(raw_);
    }
    registry.RaiseGroup(raw_);
}

// ---- layout ----

void menu_t::give_icons(D3DFont& font) {
    font.drawFlags = 0x10C00u;
    if (iconSheet_)
        font.icons = iconSheet_;
    else
        font.icons = default_icon_sheet(iconCells_);
}

void menu_t::apply_fonts(int32_t pixels) {
    builtFontPixels_ = pixels;
    if (iconName_.size() > 0)
        iconSheet_ = load_icon_sheet(iconName_.c_str(), iconCells_);
    raw_->SetFontSize(pixels);
    if (std::shared_ptr<D3DFont> font = raw_->GetFont())
        give_icons(*font);
    if (twoColumn_) {
        menu2::SFontStyle style;
        style.size = pixels;
        style.fontSet = 1;
        style.variant1 = false;
        style.variant2 = true;
        twoColumn_->font = menu2::GetFont(style);
        if (twoColumn_->font)
            give_icons(*twoColumn_->font);
    }
}

void menu_t::layout(const D3DXVECTOR3& scale, const D3DXVECTOR3& translation) {
    const int32_t pixels = std::max(1, int32_t(round_half_even(float(fontSize) * scale.y)));
    if (pixels != builtFontPixels_)
        apply_fonts(pixels);
    for (D3DFont* font : {raw_->GetFont().get(), twoColumn_ ? twoColumn_->font.get() : nullptr}) {
        if (!font)
            continue;
        font->drawFlags =
            (segmentationRule ? font->drawFlags | kSegmentationBit : font->drawFlags & ~kSegmentationBit) &
            ~7u;
    }

    linePitch = fontSize * linePitchPercent / 100;
    const int32_t pitch = linePitchPercent * pixels / 100;
    const int32_t rows = visibleRows < 0 ? raw_->GetItemCount() : visibleRows;
    if (visibleRows == 1 && raw_->scrollBarsEnabled) {
        raw_->scrollBarsEnabled = false;
        raw_->changeFlags |= menu2::kChangeDecorations;
    }
    const bool captions = raw_->HasColumnCaptions();
    if (captions &&
        (raw_->rowCaptionWidthSetting != menu2::kAuto || raw_->columnCaptionHeightSetting != float(pitch)))
        raw_->SetCaptionSize({menu2::kAuto, float(pitch)});
    height_ = float((captions ? pitch : 0) + rows * pitch);

    if (!std::isnan(requestedWidth)) {
        const float widthPx = round_half_even(requestedWidth * scale.x);
        const float cell = std::floor(twoColumn_ ? widthPx / 2.0f : widthPx);
        raw_->SetCellSize({cell, float(pitch)});
        raw_->SetSize({widthPx, height_});
    } else if (twoColumn_) {
        std::shared_ptr<D3DFont> firstFont = raw_->GetFont();
        D3DFont* secondFont = twoColumn_->font ? twoColumn_->font.get() : firstFont.get();
        menu2::ITextEngine& engine = menu2::TextEngine();
        auto measure = [&](D3DFont* font, const menu2::CMenu2Item* item) -> int {
            if (!font || !item)
                return 0;
            const WCHAR* b = item->text.c_str();
            return int(engine.Measure(*font, b, b + item->text.size(), nullptr).cx);
        };
        int largest = 0;
        auto consider = [&](const menu2::CMenu2Item* a, const menu2::CMenu2Item* b) {
            int sum = measure(firstFont.get(), a) + measure(secondFont, b);
            if (a && b)
                sum += pixels / 2;
            largest = std::max(largest, sum);
        };
        const int count = raw_->GetRowCount();
        for (int r = 0; r < count; ++r)
            consider(raw_->GetItemAt(menu2::Grid{0, r}), raw_->GetItemAt(menu2::Grid{1, r}));
        if (captions)
            consider(raw_->GetColumnCaption(0), raw_->GetColumnCaption(1));
        raw_->SetCellSize({std::floor(float(largest) * 0.5f), float(pitch)});
        raw_->SetSize({float(largest), height_});
    } else {
        raw_->SetCellSize({raw_->cellWidthSetting, float(pitch)});
        // A grid of several columns with a set cell width spans its columns; one column fits its texts.
        const int columns = raw_->GetColumnCount();
        const float cell = raw_->cellWidthSetting;
        raw_->SetSize({columns > 1 && cell > 0 ? cell * float(columns) : menu2::kAuto, height_});
    }

    raw_->ResolveAutoSizes();
    if (onLayoutDone) {
        layout_done_t hook = onLayoutDone;
        hook(*raw_);
    }
    const float w = raw_->width;
    const float ax = position().x * scale.x + translation.x, ay = position().y * scale.y + translation.y;
    const float x = align_x() == 0 ? ax - w * 0.5f : align_x() == 1 ? ax - w : ax;
    const float y = align_y() == 0                       ? ay - height_ * 0.5f
                    : (align_y() == 1 || align_y() == 2) ? ay - height_
                                                         : ay;
    const float nx = float(int32_t(round_half_even(x))), ny = float(int32_t(round_half_even(y)));
    if (nx != raw_->x || ny != raw_->y) {
        raw_->x = nx;
        raw_->y = ny;
        raw_->changeFlags |= menu2::kChangePosition;
    }
    currentWidth = std::ceil(w / float(screen_geometry::interface_scale()));
}

void menu_t::place_cursor(int column, int row) {
    if (onCursorPlacement) {
        cursor_placement_t hook = onCursorPlacement;
        hook(*raw_, column, row);
    } else {
        raw_->SetCursor(menu2::Grid{column, row}, true);
    }
}

void menu_t::per_frame() {
    if (!std::isnan(pendingScroll)) {
        raw_->SetScroll(0.0f, round_half_even(pendingScroll));
        if (revealMode == 0)
            revealMode = 1;
        pendingScroll = std::numeric_limits<float>::quiet_NaN();
    }
    if (pendingRow != no_row) {
        const int column = twoColumn_ ? 1 : 0;
        int row = pendingRow;
        if (row < 0) {
            menu2::CMenu2::ColumnRestorer restore(*raw_);
            raw_->currentColumn = column < raw_->GetColumnCount() ? column : 0;
            row = raw_->GetItemCount() - pendingRow;
        }
        pendingRow = no_row;
        if (onCursorPlacement) {
            // The placement callback gets the row SetCursor would pick.
            menu2::CMenu2::ColumnRestorer restore(*raw_);
            raw_->currentColumn = column < raw_->GetColumnCount() ? column : 0;
            const int count = raw_->GetItemCount();
            row = std::clamp(row, 0, std::max(0, count - 1));
        }
        place_cursor(column, row);
        if (revealMode == 0)
            revealMode = 1;
    }
    if (revealMode == 1)
        raw_->ScrollIntoView(raw_->GetCursor());
    else if (revealMode == 2)
        raw_->ScrollToCellCentred(raw_->GetCursor(), 0.25f);
    revealMode = 0;
    if (activationPending) {
        activationPending = false;
        if (twoColumn_ && raw_->GetColumnCount() > 1) {
            const menu2::Grid cursor = raw_->GetCursor();
            if (cursor.x != raw_->GetColumnCount() - 1)
                place_cursor(raw_->GetColumnCount() - 1, cursor.y);
        }
        raw_->mousePlacement = 1;
        raw_->mousePlacementForce = false;
        menu2::CWidgets::GetInstance().mousePlacementCountdown = 2;
    }
}

void menu_t::prepare(const graphic::draw_context_t& context) {
    D3DXVECTOR3 s, t;
    D3DXQUATERNION rotation;
    if (graphic::decompose(context.matrix, &s, &rotation, &t) && (s != scale_ || t != translation_)) {
        scale_ = s;
        translation_ = t;
        builtCount_ = unbuilt(geometry);
    }
    if (builtCount_ != counter(geometry)) {
        builtCount_ = counter(geometry);
        layout(scale_, translation_);
    }
    per_frame();
}

// ---- drawing ----

void menu_t::draw(const graphic::draw_context_t&) {
    raw_->visible = true;
    if (open_token_alive())
        return; // the registry draws every menu while an opened one lives
    {
        menu2::CDraw2DScope scope(false);
        raw_->lastDrawnFrame = menu2::CWidgets::GetInstance().frameSerial;
        raw_->Draw(false);
    }
    raw_->visible = false;
}

std::vector<menu_t::text_piece_t> menu_t::text_pieces(const menu2::CMenu2Item::SDrawParam& param,
                                                      bool secondColumnFont) const {
    std::vector<text_piece_t> out;
    if (!param.font || !param.item)
        return out;
    text_piece_t base;
    base.font = param.font;
    if (secondColumnFont && param.position.x == 1 && twoColumn_ && twoColumn_->font) {
        base.font = twoColumn_->font.get();
        base.offset = &twoColumn_->offset;
    }
    const menu2::CMenu2Item& item = *param.item;
    base.align = item.flags & menu2::kItemAlignMask;
    base.target = menu2::SItemTextTarget{item.flags,  int32_t(item.revision), param.x, param.y, param.width,
                                         param.height};
    if (param.position.x == 0 && (item.flags & kBackquoteFlag)) {
        // Backquotes cut the text into pieces drawn over one another, each later one indented by the margin;
        // the pieces stand at the cell's corner.
        const std::u16string m = text_of(margin);
        size_t start = 0;
        bool firstPiece = true;
        while (start <= item.text.size()) {
            const size_t end = std::min(item.text.find(u'`', start), item.text.size());
            const bool last = end == item.text.size();
            std::u16string piece = item.text.substr(start, end - start);
            if (!(last && piece.empty())) {
                text_piece_t p = base;
                p.text = firstPiece ? std::move(piece) : m + piece;
                p.cached = false;
                out.push_back(std::move(p));
            }
            firstPiece = false;
            start = end + 1;
        }
        return out;
    }
    base.text = item.text;
    // Every aligned item keeps its own layout; the second column's offset moves the laid-out text.
    base.cached = base.align != 0x100000u;
    // In two columns a first-column text whose row (or caption) has nothing in the second column may take
    // the whole row when its own cell is too narrow for it: the automatic width counts such a text against
    // the whole row, so a centred title or a lone line is not cut at the box's left edge.
    if (twoColumn_ && param.position.x == 0 && raw_->GetColumnCount() > 1 && !base.text.empty()) {
        const menu2::CMenu2Item* partner = param.position.y < 0
                                               ? raw_->GetColumnCaption(1)
                                               : raw_->GetItemAt(menu2::Grid{1, param.position.y});
        const size_t first = base.text.find_first_not_of(u' '), last = base.text.find_last_not_of(u' ');
        if ((!partner || partner->text.empty()) && first != std::u16string::npos) {
            // Only the words count: the margins around them may run over the cell's edge unseen.
            const std::u16string words = base.text.substr(first, last + 1 - first);
            const menu2::SItemTextPlacement fit = menu2::PlaceItemText(
                base.target, *base.font, base.offset, words.c_str(), int(words.size()), base.align);
            if (fit.width > param.width)
                base.target.width = param.width * float(raw_->GetColumnCount());
        }
    }
    out.push_back(std::move(base));
    return out;
}

void menu_t::draw_item(const menu2::CMenu2Item::SDrawParam& param, bool secondColumnFont) {
    if (!param.font || !param.item)
        return;
    const menu2::CMenu2Item& item = *param.item;
    const bool caption = param.position.x < 0 || param.position.y < 0;
    D3DFont* font = param.font;
    if (secondColumnFont && param.position.x == 1 && twoColumn_ && twoColumn_->font)
        font = twoColumn_->font.get();
    const uint32_t savedFlags = font->drawFlags;
    if (caption)
        font->drawFlags &= ~0x807u;
    const D3DCOLOR colour = param.state == 0   ? item.normalColor
                            : param.state == 1 ? item.selectedColor
                                               : item.disabledColor;
    for (const text_piece_t& piece : text_pieces(param, secondColumnFont)) {
        menu2::STextLayoutCache* cache = nullptr;
        if (piece.cached) {
            if (!item.drawCache)
                item.drawCache = std::make_unique<menu2::STextLayoutCache>();
            cache = item.drawCache.get();
        }
        menu2::DrawItemText(piece.target, *piece.font, colour, item.shadowColor, piece.offset,
                            piece.text.c_str(), int(piece.text.size()), piece.align, cache);
    }
    if (caption)
        font->drawFlags = savedFlags & ~7u;
}

std::vector<menu_t::placed_text_t> menu_t::placed_texts() {
    std::vector<placed_text_t> out;
    menu2::CMenu2& m = *raw_;
    m.Refresh();
    const std::shared_ptr<D3DFont> font = m.GetFont();
    if (!font)
        return out;
    const bool second = static_cast<bool>(twoColumn_);
    auto place = [&](const menu2::CMenu2Item::SDrawParam& param) {
        // As draw_item: captions are measured with the caption flags cleared.
        D3DFont* drawing =
            second && param.position.x == 1 && twoColumn_->font ? twoColumn_->font.get() : param.font;
        const uint32_t saved = drawing->drawFlags;
        if (param.position.x < 0 || param.position.y < 0)
            drawing->drawFlags &= ~0x807u;
        for (const text_piece_t& piece : text_pieces(param, second)) {
            if (piece.text.empty())
                continue;
            const menu2::SItemTextPlacement at =
                menu2::PlaceItemText(piece.target, *piece.font, piece.offset, piece.text.c_str(),
                                     int(piece.text.size()), piece.cached ? piece.align : 0x100000u);
            // The blanks around the words draw nothing: the rectangle is the visible words'.
            const size_t first = piece.text.find_first_not_of(u' '), last = piece.text.find_last_not_of(u' ');
            if (first == std::u16string::npos)
                continue;
            auto blanks = [&](size_t n) {
                const std::u16string run(n, u' ');
                const WCHAR* b = run.c_str();
                return float(menu2::TextEngine().Measure(*piece.font, b, b + run.size(), nullptr).cx) *
                       at.scaleX;
            };
            const float lead = first > 0 ? blanks(first) : 0.0f;
            const float trail = last + 1 < piece.text.size() ? blanks(piece.text.size() - last - 1) : 0.0f;
            out.push_back(
                {piece.text, param.position, at.x + lead, at.y, at.x + at.width - trail, at.y + at.height});
        }
        drawing->drawFlags = saved;
    };
    // The cells and captions the grid draws, where it draws them.
    menu2::CMenu2Item::SDrawParam param;
    param.font = font.get();
    for (int c = m.firstColumn; c < m.GetColumnCount(); ++c) {
        const float px = m.firstX + float(c - m.firstColumn) * m.cellWidth;
        if (!(px < m.body.right))
            break;
        const menu2::CMenu2::ColumnRestorer restore(m);
        m.currentColumn = c;
        for (int r = m.firstRow; r < m.GetItemCount(); ++r) {
            const float py = m.firstY + float(r - m.firstRow) * m.cellHeight;
            if (!(py < m.body.bottom))
                break;
            param.item = m.GetItemAt(menu2::Grid{c, r});
            param.position = menu2::Grid{c, r};
            param.x = px;
            param.y = py;
            param.width = m.cellWidth;
            param.height = m.cellHeight;
            place(param);
        }
    }
    if (m.columnCaptionCellHeight != 0 && m.cellHeight > 0)
        for (int c = m.firstColumn, k = 0; c < m.GetColumnCount(); ++c, ++k) {
            const float px = m.firstX + float(c - m.firstColumn) * m.cellWidth;
            if (!(px < m.body.right))
                break;
            param.item = m.GetColumnCaption(c);
            param.position = menu2::Grid{k, -1};
            param.x = px;
            param.y = m.y;
            param.width = m.cellWidth;
            param.height = m.columnCaptionCellHeight;
            place(param);
        }
    return out;
}

} // namespace quillon::widget::menu
