#include "script/scenario/VariablePanel.h"

#include "app/D3DApplication.h"
#include "app/MainLoop.h"
#include "app/Startup.h"
#include "qlib/FileName.h"
#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/TextFile.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace scenario {

namespace {

bool IsNameStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool IsNameChar(char16_t c) {
    return IsNameStart(c) || (c >= u'0' && c <= u'9');
}

bool IsLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n';
}

void DrawPanel(void* user) {
    static_cast<VariablePanel*>(user)->Draw();
}

std::u16string Ascii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

} // namespace

std::vector<VariableEntry> ParseVariableList(const std::u16string& text, const std::u16string& marker) {
    std::vector<VariableEntry> out;
    // Find the marker among the tokens separated by CR, LF and tab.
    size_t start = std::u16string::npos;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find_first_of(u"\r\n\t", at);
        if (end == std::u16string::npos)
            end = text.size();
        if (!marker.empty() && text.compare(at, end - at, marker) == 0) {
            start = end;
            break;
        }
        at = end + 1;
    }
    if (start == std::u16string::npos)
        return out;
    const size_t n = text.size();
    size_t pos = start;
    while (pos < n) {
        const char16_t c = text[pos];
        if (c == u'/') {
            while (pos < n && !IsLineEnd(text[pos]))
                ++pos;
            continue;
        }
        if (!IsNameStart(c)) {
            ++pos;
            continue;
        }
        size_t begin = pos;
        while (pos < n && IsNameChar(text[pos]))
            ++pos;
        std::u16string name = text.substr(begin, pos - begin);
        if (name == u"end")
            break;
        VariableEntry entry;
        entry.name = ToNarrowString(name.c_str());
        size_t slash = text.find(u'/', pos);
        if (slash != std::u16string::npos) {
            size_t p = slash;
            while (p < n && (text[p] == u'/' || text[p] == u' ' || text[p] == u'\t'))
                ++p;
            size_t e = p;
            while (e < n && !IsLineEnd(text[e]))
                ++e;
            entry.comment = text.substr(p, e - p);
            pos = e;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

VariablePanel& VariablePanel::Instance() {
    static VariablePanel panel;
    return panel;
}

VariablePanel::~VariablePanel() = default;

bool VariablePanel::Open() {
    if (open_)
        return false;
    entries_.clear();
    static const CodePageExpression expression{std::regex("^\\s*//\\s*codepage\\s+(\\d+).*$")};
    std::u16string path = CreateFileName(6, u"_variable.esc");
    std::u16string text =
        LoadTextFile(ResolveFileName(path), INTERNATIONAL::LocalizeInfoEx::instance().codepage, &expression);
    const WCHAR* marker = INTERNATIONAL::system_text.get(224);
    entries_ = ParseVariableList(text, marker && *marker ? marker
                                                         : u"\u30B0\u30ED\u30FC\u30D0\u30EB\u5909\u6570"
                                                           u"\u30A4\u30F3\u30C7\u30C3\u30AF\u30B9");
    open_ = true;
    if (!registered_) {
        AddPostDrawCallback(&DrawPanel, this);
        registered_ = true;
    }
    Refresh();
    return true;
}

void VariablePanel::Close() {
    open_ = false;
    entries_.clear();
    values_.clear();
    if (registered_) {
        RemovePostDrawCallback(&DrawPanel, this);
        registered_ = false;
    }
}

void VariablePanel::Shutdown() {
    Close();
    font_.Release();
}

void VariablePanel::Refresh() {
    values_.clear();
    for (const VariableEntry& e : entries_)
        values_.push_back(Script::GetWord(e.name.c_str()));
}

std::vector<std::vector<std::u16string>> VariablePanel::Rows() const {
    std::vector<std::vector<std::u16string>> rows;
    for (size_t i = 0; i < entries_.size(); ++i) {
        char number[16], dec[16], hex[16];
        std::snprintf(number, sizeof number, "%d", (int)i);
        const int32_t v = i < values_.size() ? values_[i] : 0;
        std::snprintf(dec, sizeof dec, "%d", v);
        std::snprintf(hex, sizeof hex, "%08x", (unsigned)v);
        rows.push_back({Ascii(number), ToWideChar(entries_[i].name.c_str()), Ascii(dec), Ascii(hex),
                        entries_[i].comment});
    }
    return rows;
}

RECT VariablePanel::Bounds() const {
    const RECT& pic = g_picture.rect;
    const double s = (pic.right - pic.left) / 1280.0;
    const LONG w = (LONG)(440 * s), h = (LONG)(280 * s), m = (LONG)(8 * s);
    return RECT{pic.right - w - m, pic.bottom - h - m, pic.right - m, pic.bottom - m};
}

RECT VariablePanel::CloseMark() const {
    const RECT b = Bounds();
    const LONG size = (LONG)(22 * (g_picture.rect.right - g_picture.rect.left) / 1280.0);
    return RECT{b.right - size, b.top, b.right, b.top + size};
}

bool VariablePanel::Click(POINT p) {
    if (!open_)
        return false;
    const RECT c = CloseMark();
    if (p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom) {
        Close();
        return true;
    }
    return false;
}

void VariablePanel::Draw() {
    D3DApplication* app = D3DApplication::Get();
    if (!open_ || !app || !app->device)
        return;
    const RECT b = Bounds();
    const double s = (g_picture.rect.right - g_picture.rect.left) / 1280.0;
    const int height = std::max(10, (int)std::lround(16 * s));
    if (!font_.Get(height))
        return;
    SetOverlayBlendStates();
    D3D_ColorFill(&b, 0xE0202020);
    RECT caption{b.left, b.top, b.right, b.top + (LONG)(22 * s)};
    D3D_ColorFill(&caption, 0xFF304060);
    font_.Draw(b.left + (int)(6 * s), b.top + (int)(3 * s), u"Value List", 0xFFFFFFFF);
    const RECT c = CloseMark();
    font_.Draw(c.left + (int)(6 * s), c.top + (int)(3 * s), u"x", 0xFFFFFFFF);
    // Columns "No." (hidden), "Name", "Dec", "Hex", "Comment".
    const int columns[4] = {6, 126, 166, 246};
    const char16_t* heads[4] = {u"Name", u"Dec", u"Hex", u"Comment"};
    int y = b.top + (int)(26 * s);
    for (int i = 0; i < 4; ++i)
        font_.Draw(b.left + (int)(columns[i] * s), y, heads[i], 0xFFA0B0D0);
    const int step = height + (int)(4 * s);
    for (const auto& row : Rows()) {
        y += step;
        if (y + step > b.bottom)
            break;
        for (int i = 0; i < 4; ++i)
            font_.Draw(b.left + (int)(columns[i] * s), y, row[(size_t)i + 1], 0xFFFFFFFF);
    }
}

void NotifyVariablePanel() {
    if (VariablePanel::Instance().IsOpen())
        VariablePanel::Instance().Refresh();
}

} // namespace scenario
