#include "script/scenario/MessageLayout.h"

#include "app/D3DApplication.h"
#include "app/D3DFont.h"
#include "app/D3DPlane.h"
#include "app/D3DTexture.h"
#include "app/GraphicsDevice.h"
#include "app/Settings.h"
#include "app/TextMarkup.h"
#include "qlib/Grapheme.h"
#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/log.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/TextPacing.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <sstream>

namespace scenario {

std::vector<GlyphEvent> glyphEvents;
double glyphTime = 0;
double textDrawTime = -1;
int32_t textColumns = 28;
POINT textDrawPoint{0x7FFFFFFF, 0};
uint32_t pageAutoWait = 0;
bool textUnread = false;

namespace {

const double kIntervals[13] = {0.115, 0.095, 0.08, 0.065, 0.05,   0.04, 0.03,
                               0.02,  0.015, 0.01, 0.005, 0.0025, 0};

std::u16string MessageLayoutSystemText(uint32_t id, const char16_t* fallback) {
    const WCHAR* t = INTERNATIONAL::system_text.get(id);
    return t && *t ? std::u16string(t) : std::u16string(fallback);
}

bool MessageLayoutIsLetter(char16_t c) {
    return GRAPHEME::is_class(GRAPHEME::CLASS_ALPHA, &c, 1);
}

bool MessageLayoutIsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// One piece of a line: a grapheme, a ruby group or a colour tag.
struct Item {
    enum Kind { Text, Ruby, Colour } kind = Text;
    std::u16string text; // the grapheme, or a ruby's base
    std::u16string ruby;
    DWORD colour = 0; // a colour tag's colour (0: back to the base colour)
    int width = 0;
    bool joined = false; // no break before this item
    bool hangs = false;  // may pass the right edge up to the hanging edge
};

// The start values of ShowMessageText's and the ruby's vertical offset for a font size f.
int CurveOffset(int m) {
    int n = (4 * m) / 9;
    return (int)std::trunc(std::pow((double)n, 0.001) * 12483.65) - 12500;
}

int CursorCount(const std::u16string& g) {
    return !g.empty() && g[0] >= 0x0800 ? 2 : 1;
}

// Parses "#" words: the number after "#" read as a bounded decimal; out of range is an unknown word.
std::u16string ExpandWords(const char16_t* text) {
    std::u16string out;
    for (const char16_t* p = text; *p;) {
        if (*p != u'#') {
            out += *p++;
            continue;
        }
        ++p;
        bool negative = false;
        const char16_t* q = p;
        if (*q == u'-' || *q == u'+') {
            negative = *q == u'-';
            ++q;
        }
        long long value = 0;
        bool overflow = false;
        const char16_t* digits = q;
        while (*q >= u'0' && *q <= u'9') {
            if (value < 100000000000LL)
                value = value * 10 + (*q - u'0');
            else
                overflow = true;
            ++q;
        }
        if (q == digits) {
            out += GetGlobalWord(0); // no digits: word 0
            continue;
        }
        p = q;
        if (negative)
            value = -value;
        out += overflow || value < INT32_MIN || value > INT32_MAX ? GetGlobalWord(-1)
                                                                  : GetGlobalWord((int)value);
    }
    return out;
}

} // namespace

double RevealIntervalForSpeed(int speed) {
    return kIntervals[std::clamp(speed, 0, 12)];
}

double RevealInterval() {
    return textDrawTime >= 0 ? textDrawTime
                             : RevealIntervalForSpeed((int)std::min<DWORD>(g_settings.textSpeed, 12));
}

std::u16string GetGlobalWord(int no) {
    std::ostringstream out;
    switch (no) {
    case 0:
        out << Script::GetWord("Result");
        break;
    case 1:
        out << Script::GetWord("Code");
        break;
    case 2:
        out << (uint32_t)Script::GetWord("Result");
        break;
    case 3:
        out << (uint32_t)Script::GetWord("Code");
        break;
    case 4:
        out << Script::GetWordReal("Result");
        break;
    case 5:
        out << Script::GetWordReal("Code");
        break;
    default:
        quillon::log_print("GetGlobalWord: error. no(%d)", no);
        return u"";
    }
    std::string s = out.str();
    return std::u16string(s.begin(), s.end());
}

std::u16string ExpandGlobalWords(const char16_t* text) {
    if (!text || !*text)
        return u"";
    return ExpandWords(text);
}

std::u16string StripMarkup(const char16_t* text) {
    std::u16string out;
    if (!text)
        return out;
    int32_t n = (int32_t)std::char_traits<char16_t>::length(text);
    GRAPHEME::layout_segments(
        text, n,
        [&](const GRAPHEME::SSEGMENT& s) {
            out.append(text + s.begin, (size_t)(s.end - s.begin));
            return true;
        },
        [&](const GRAPHEME::SSEGMENT&) {
            out += u'\n';
            return true;
        },
        [](int ch) -> int { return ch == u'{'   ? u'}'
                                   : ch == u'[' ? u']'
                                                : 0; },
        [&](int closer, const GRAPHEME::SSEGMENT& c) {
            if (closer == u'}') {
                std::u16string token(text + c.begin, (size_t)(c.end - c.begin));
                out += token.substr(0, token.find(u'/'));
            }
            return true;
        });
    return out;
}

int MessageLength(const char16_t* text, int length, int mode) {
    if (!text || length == 0)
        return 0;
    std::u16string t = length < 0 ? std::u16string(text) : std::u16string(text, (size_t)length);
    if (t.empty())
        return 0;
    std::u16string plain = StripMarkup(t.c_str());
    if (mode == 1)
        return (int)ToMultiByteString(plain).size();
    if (mode == 2) {
        int count = 0;
        GRAPHEME::segment(plain.c_str(), (int32_t)plain.size(), [&](const GRAPHEME::SSEGMENT&) {
            ++count;
            return true;
        });
        return count;
    }
    return (int)plain.size();
}

bool PrepareMessageTexture() {
    MessageWindow& w = CurrentWindow();
    if (!w.frameSprite)
        BuildMessageFrame();
    IDirect3DDevice9Ex* d = GraphicsDevice();
    if (!d)
        return false;
    if (!w.textTexture) {
        const RECT rect = InterfaceRect();
        const int top = std::min(w.textAreaTop(), w.textTop());
        const int width = rect.right - rect.left;
        const int half = ScreenHeight() - top;
        if (width <= 0 || half <= 0)
            return false;
        D3DTexture* texture = CreateRenderTargetTexture((UINT)width, (UINT)(2 * half), D3DFMT_R5G6B5);
        if (!texture)
            return false;
        texture->Fill(nullptr, 0xFF000000);
        const bool upper = &w == &messageWindows[1];
        texture->SetName(upper ? u"UpperMSG" : u"MSG");
        RECT halfRect{0, 0, ScreenWidth(), half};
        RECT lowerRect{0, half, ScreenWidth(), 2 * half};
        D3DPlane* planes[3] = {};
        const RECT* rects[3] = {&halfRect, &halfRect, &lowerRect};
        const char16_t* names[2][3] = {{u"MSG SHADOW", u"MSG MASK", u"MSG WORD"},
                                       {u"UpperMSG SHADOW", u"UpperMSG MASK", u"UpperMSG WORD"}};
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i)
            ok = SUCCEEDED(D3DPlane::CreateFromTexture(texture, &planes[i], rects[i])) && planes[i];
        if (!ok) {
            for (D3DPlane* p : planes)
                if (p)
                    p->Release();
            texture->Release();
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            D3DPlane* p = planes[i];
            p->callback = &MessagePlaneCallback;
            p->callbackUser = reinterpret_cast<void*>((intptr_t)i);
            p->x = (float)(rect.left + (i == 0 ? 2 : 0));
            p->y = (float)(top + (i == 0 ? 2 : 0));
            p->srcBlend = i < 2 ? D3DBLEND_ZERO : D3DBLEND_ONE;
            p->destBlend = i < 2 ? D3DBLEND_INVSRCCOLOR : D3DBLEND_ONE;
            p->flags |= D3DPlane::kPlacementChanged;
            p->SetName(names[upper ? 1 : 0][i]);
        }
        w.textTexture = texture;
        w.shadowPlane = planes[0];
        w.maskPlane = planes[1];
        w.wordPlane = planes[2];
    }
    D3D_SetRenderTarget(static_cast<IDirect3DTexture9*>(w.textTexture->texture()));
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    return true;
}

void BeginTextPiece(bool& newPage) {
    MessageWindow& w = CurrentWindow();
    if (w.lineCount < 0)
        w.lineCount = 0;
    if (newPage)
        newPage = w.lineCount == 0;
    if (newPage) {
        if (w.textTexture)
            w.textTexture->Fill(nullptr, 0xFF000000);
        pageAutoWait = g_settings.msgAutoInterval;
        ClearGlyphEvents();
    }
}

LayoutMetrics MetricsOf(D3DFont* font) {
    LayoutMetrics m;
    if (!font)
        return m;
    m.width = [font](const char16_t* text, int length) {
        SIZE size{0, 0};
        D3DFont::GetTextExtent(font->shared(), &size, text, text + length, font->drawFlags, nullptr,
                               font->icons);
        return (int)(size.cx * font->scaleX);
    };
    const D3DFont::SSharedObject* so = font->shared();
    m.height = so ? (int)std::abs(so->lf.lfHeight) : 0;
    m.charWidth = so ? so->cellWidth : 0;
    m.options = font->drawFlags;
    m.baseline = so && so->baseline != D3DFont::BASELINE_UNKNOWN ? so->baseline : 0;
    return m;
}

bool ShowMessageText(const char16_t* text, bool& newPage, D3DFont* font) {
    BeginTextPiece(newPage);
    if (!text || !*text)
        return true;
    MessageWindow& w = CurrentWindow();
    if (!font)
        font = w.font;
    const int f = MessageFontSize();
    const int m = (int)std::trunc(1.1 * f);
    const int a = (int)std::trunc(-1.1 * f);
    const RECT rect = InterfaceRect();
    int x, y;
    if (textDrawPoint.x != 0x7FFFFFFF) {
        const int n = (4 * m) / 9;
        const int d = CurveOffset(m);
        x = d - n;
        y = d;
    } else {
        // Texture coordinates: the texture starts at the interface's left edge.
        x = w.textLeft() - rect.left - m;
        y = m / 2;
        if (w.textTop() - w.textAreaTop() > 0)
            y += w.textTop() - w.textAreaTop();
        if (w.facePlane && w.faceOnRight)
            x -= 2 * m;
    }
    LayoutMetrics metrics = MetricsOf(font);
    const int lineAdvance = metrics.height + (a - (int)std::trunc(1.45 * a));
    y += w.lineCount * lineAdvance;
    const DWORD colour = g_settings.msgAlreadyColor && !textUnread ? 0xFF00C0FF : w.textColour;
    const bool animate = !skipActive && !IsWheelAdvance();
    int lines = 0, glyphs = 0;
    bool ok =
        LayoutMessageText(x, y, lineAdvance, text, colour, &DrawGlyph, font, metrics, animate, lines, glyphs);
    w.lineCount += lines;
    const auto& services = GetScenarioServices();
    bool voice = services.voiceRequested && services.voiceRequested();
    if (!voice && g_settings.msgAutoNoVoiceToSkip)
        pageAutoWait = 1;
    else
        pageAutoWait += (uint32_t)((uint64_t)INTERNATIONAL::LocalizeInfoEx::instance().density *
                                   g_settings.msgAutoUnit * (uint32_t)glyphs / 100u);
    return ok;
}

bool LayoutMessageText(int x, int y, int lineAdvance, const char16_t* text, DWORD colour,
                       GlyphCallback callback, D3DFont* font, bool animate, int& lines, int& glyphs) {
    if (!font)
        font = CurrentWindow().font;
    return LayoutMessageText(x, y, lineAdvance, text, colour, callback, font, MetricsOf(font), animate, lines,
                             glyphs);
}

namespace {

class Layout {
  public:
    Layout(int x, int y, int lineAdvance, DWORD colour, GlyphCallback callback, D3DFont* font,
           const LayoutMetrics& metrics, bool animate)
        : startX_(x), x_(x), y_(y), advance_(lineAdvance), callback_(callback), font_(font),
          metrics_(metrics), animate_(animate && RevealInterval() > 0) {
        colour_.base = colour_.current = colour;
        const int f = MessageFontSize();
        const int m = (int)std::trunc(1.1 * f);
        const int w = metrics.charWidth ? metrics.charWidth : m;
        int c = GetScenarioState().logWindow ? 28 : textColumns;
        c += 2;
        if (metrics.charWidth && metrics.charWidth != m)
            c = m * c / metrics.charWidth;
        right_ = x + c * w;
        hang_ = right_ + (int)std::trunc(150.0 * w / 100.0);
        rubyRise_ = CurveOffset(m);
        lineStartBreak_ = MessageLayoutSystemText(INTERNATIONAL::SYSTEM_LINE_START_PROHIBITED, u"!),.:;?]}");
        lineEndBreak_ = MessageLayoutSystemText(INTERNATIONAL::SYSTEM_LINE_END_PROHIBITED, u"([{'\"");
        wordDivider_ = INTERNATIONAL::LocalizeInfoEx::instance().worddivider;
    }

    void ContinueIn(DWORD colour) { colour_.current = colour; }
    DWORD Colour() const { return colour_.current; }

    bool Run(const char16_t* text, int& lines, int& glyphs) {
        text_ = text;
        const int32_t n = (int32_t)std::char_traits<char16_t>::length(text);
        const uint32_t opt = metrics_.options;
        auto selector = [opt](int ch) -> int {
            if (ch == u'{')
                return u'}';
            if (ch == u'[' && !(opt & D3DFONT_NO_TAGS))
                return u']';
            if (ch == u'<' && (opt & D3DFONT_ROTATION_TAGS) && !(opt & D3DFONT_NO_TAGS))
                return u'>';
            return 0;
        };
        int r = GRAPHEME::layout_segments(
            text, n,
            [&](const GRAPHEME::SSEGMENT& s) {
                Item it;
                it.text.assign(text + s.begin, (size_t)(s.end - s.begin));
                AddText(std::move(it));
                return true;
            },
            [&](const GRAPHEME::SSEGMENT&) {
                Flush(false);
                return true;
            },
            selector,
            [&](int closer, const GRAPHEME::SSEGMENT& c) {
                AddTag(closer, c);
                return true;
            });
        Flush(true);
        lines = lines_ > 0 ? lines_ : 1;
        glyphs = glyphs_;
        return r >= 0 && r != E_INVALIDARG;
    }

  private:
    int Width(const std::u16string& s) const {
        return metrics_.width ? metrics_.width(s.c_str(), (int)s.size()) : 0;
    }

    void AddText(Item it) {
        it.width = Width(it.text);
        if (it.text.find_first_of(lineStartBreak_) != std::u16string::npos) {
            it.joined = true;
            it.hangs = true;
        }
        // Find the last text-carrying item before this one.
        const Item* before = nullptr;
        for (auto i = line_.rbegin(); i != line_.rend(); ++i)
            if (i->kind != Item::Colour) {
                before = &*i;
                break;
            }
        if (before && before->kind == Item::Text && !before->text.empty()) {
            char16_t p = before->text[0], c = it.text[0];
            if (wordDivider_) {
                if (MessageLayoutIsLetter(p) && (MessageLayoutIsLetter(c) || it.text == u" "))
                    it.joined = true;
            } else if (MessageLayoutIsDigit(p) && MessageLayoutIsDigit(c)) {
                it.joined = true;
            }
            if (before->text.size() == 1 && lineEndBreak_.find(p) != std::u16string::npos)
                it.joined = true;
        }
        if (!line_.empty() && line_.back().kind == Item::Colour)
            it.joined = true;
        line_.push_back(std::move(it));
    }

    void AddTag(int closer, const GRAPHEME::SSEGMENT& c) {
        std::u16string token(text_ + c.begin, (size_t)(c.end - c.begin));
        if (closer == u'}') {
            RubySplit split = SplitRubyToken(u'}', token);
            if (split.kind != RubySplit::Pair || split.first.empty())
                return;
            Item it;
            it.kind = split.hasSecond ? Item::Ruby : Item::Text;
            it.text = split.first;
            if (split.hasSecond)
                it.ruby = split.second;
            if (it.kind == Item::Text) {
                // The base alone counts as text, grapheme by grapheme.
                std::u16string base = it.text;
                GRAPHEME::segment(base.c_str(), (int32_t)base.size(), [&](const GRAPHEME::SSEGMENT& g) {
                    Item t;
                    t.text = base.substr((size_t)g.begin, (size_t)(g.end - g.begin));
                    AddText(std::move(t));
                    return true;
                });
                return;
            }
            it.width = Width(it.text);
            line_.push_back(std::move(it));
            return;
        }
        if (closer == u']') {
            Item it;
            it.kind = Item::Colour;
            it.colour = token.empty()
                            ? 0
                            : (0xFF000000 | D3DFont_ParseHex(token.c_str(), token.c_str() + token.size()));
            line_.push_back(std::move(it));
        }
    }

    // Draws the longest prefix of the line that fits, line after line, until the line is empty.
    void Flush(bool end) {
        bool wrote = false;
        while (!line_.empty()) {
            size_t take = Prefix();
            Draw(take);
            line_.erase(line_.begin(), line_.begin() + (ptrdiff_t)take);
            wrote = true;
            if (!line_.empty())
                NextLine();
        }
        (void)wrote;
        if (!end)
            NextLine();
    }

    void NextLine() {
        x_ = startX_;
        y_ += advance_;
        ++breaks_;
        lines_ = breaks_ + 1;
    }

    size_t Prefix() {
        const size_t n = line_.size();
        // Items behind the first one that ends past both edges can never stand on this line, so a long
        // paragraph costs one line's worth of items per line.
        const int widest = std::max(right_, hang_);
        std::vector<int>& ends = ends_;
        ends.clear();
        int cx = x_;
        while (ends.size() < n) {
            cx += line_[ends.size()].width;
            ends.push_back(cx);
            if (cx > widest)
                break;
        }
        for (size_t k = ends.size(); k >= 1; --k) {
            if (k < n && line_[k].joined)
                continue;
            const int edge = line_[k - 1].hangs ? hang_ : right_;
            if (ends[k - 1] <= edge)
                return k;
        }
        // Nothing fits: the first unbreakable group goes on the line anyway.
        size_t k = 1;
        while (k < n && line_[k].joined)
            ++k;
        return k;
    }

    void Draw(size_t count) {
        if (lines_ == 0)
            lines_ = 1;
        const double interval = RevealInterval();
        std::u16string run;
        int runX = x_;
        auto flushRun = [&] {
            if (!run.empty()) {
                if (callback_)
                    callback_(runX, y_, font_, colour_.current, nullptr, run.c_str(), (int)run.size());
                run.clear();
            }
        };
        for (size_t i = 0; i < count; ++i) {
            const Item& it = line_[i];
            if (it.kind == Item::Colour) {
                flushRun();
                colour_.current = it.colour ? it.colour : colour_.base;
                continue;
            }
            if (it.kind == Item::Text) {
                ++glyphs_;
                if (animate_) {
                    AddGlyphEvent(callback_, x_, y_, font_, colour_.current, nullptr, it.text, true,
                                  CursorCount(it.text));
                } else {
                    if (run.empty())
                        runX = x_;
                    run += it.text;
                    if (interval > 0)
                        RecordTextCursor(x_, y_, font_, CursorCount(it.text));
                }
                x_ += it.width;
                continue;
            }
            // Ruby: the base as text, the reading spread over it in the small font.
            flushRun();
            std::u16string base = it.text;
            GRAPHEME::segment(base.c_str(), (int32_t)base.size(), [&](const GRAPHEME::SSEGMENT& g) {
                std::u16string glyph = base.substr((size_t)g.begin, (size_t)(g.end - g.begin));
                ++glyphs_;
                AddGlyphEvent(callback_, x_, y_, font_, colour_.current, nullptr, glyph, animate_,
                              CursorCount(glyph));
                x_ += Width(glyph);
                return true;
            });
            DrawRuby(it, x_ - it.width);
        }
        flushRun();
    }

    void DrawRuby(const Item& it, int baseX) {
        D3DFont* ruby = RubyFont();
        if (!ruby)
            return;
        LayoutMetrics rm = MetricsOf(ruby);
        std::vector<std::u16string> glyphs;
        int total = 0;
        GRAPHEME::segment(it.ruby.c_str(), (int32_t)it.ruby.size(), [&](const GRAPHEME::SSEGMENT& g) {
            glyphs.push_back(it.ruby.substr((size_t)g.begin, (size_t)(g.end - g.begin)));
            total += rm.width ? rm.width(glyphs.back().c_str(), (int)glyphs.back().size()) : 0;
            return true;
        });
        const int spare = it.width - total;
        const int gap = spare > 0 ? spare / ((int)glyphs.size() + 1) : 0;
        int rx = baseX + (spare < 0 ? spare / 2 : 0) + gap;
        for (const auto& g : glyphs) {
            AddGlyphEvent(callback_, rx, y_ - rubyRise_, ruby, colour_.current, nullptr, g, false, 0);
            rx += (rm.width ? rm.width(g.c_str(), (int)g.size()) : 0) + gap;
        }
    }

    D3DFont* RubyFont() {
        MessageWindow& w = CurrentWindow();
        if (!w.rubyFont && font_) {
            INTERNATIONAL::font_description d = font_->description;
            d.logfont.lfHeight = std::max<LONG>(8, std::abs(d.logfont.lfHeight) / 2);
            d.logfont.lfWidth = 0;
            D3DFont* f = nullptr;
            if (FAILED(D3DFont::CreateInstance(d, 0, &f)) || !f) {
                if (f)
                    f->Release();
                return nullptr;
            }
            w.rubyFont = f;
        }
        return w.rubyFont;
    }

    const char16_t* text_ = nullptr;
    int startX_, x_, y_, advance_;
    int right_ = 0, hang_ = 0, rubyRise_ = 0;
    GlyphCallback callback_;
    D3DFont* font_;
    LayoutMetrics metrics_;
    bool animate_;
    LayoutColourState colour_;
    std::u16string lineStartBreak_, lineEndBreak_;
    bool wordDivider_ = true;
    std::deque<Item> line_; // taken from the front line by line
    std::vector<int> ends_; // scratch of Prefix
    int lines_ = 0, breaks_ = 0, glyphs_ = 0;
};

} // namespace

bool LayoutMessageText(int x, int y, int lineAdvance, const char16_t* text, DWORD colour,
                       GlyphCallback callback, D3DFont* font, const LayoutMetrics& metrics, bool animate,
                       int& lines, int& glyphs, LayoutColourState* carried) {
    lines = 1;
    glyphs = 0;
    if (!text || !*text)
        return true;
    Layout layout(x, y, lineAdvance, colour, callback, font, metrics, animate);
    if (carried && carried->current)
        layout.ContinueIn(carried->current);
    const bool ok = layout.Run(text, lines, glyphs);
    if (carried)
        carried->current = layout.Colour();
    return ok;
}

void DrawGlyph(int x, int y, D3DFont* font, DWORD colour, LayoutColourState* state, const char16_t* text,
               int length) {
    MessageWindow& w = CurrentWindow();
    if (!w.frameSprite)
        BuildMessageFrame();
    IDirect3DDevice9Ex* d = GraphicsDevice();
    if (!font || !text || !d)
        return;
    const char16_t* end = length < 0 ? text + std::char_traits<char16_t>::length(text) : text + length;
    DWORD alphaRef = 0;
    d->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
    d->SetRenderState(D3DRS_ALPHAREF, 1);
    const uint32_t flags = font->drawFlags;
    const D3DCOLOR def = font->defaultColour, cur = font->currentColour, pend = font->pendingColour;
    font->drawFlags = (flags | D3DFONT_IGNORE_COLOUR_TAGS | D3DFONT_HIDE_ICONS) & ~7u;
    font->defaultColour = font->currentColour = 0xFFC0C0C0;
    font->pendingColour = 0;
    font->Draw(x, y, text, end);
    font->drawFlags = flags;
    const int half = ScreenHeight() - std::min(w.textAreaTop(), w.textTop());
    DWORD c = state ? state->current : colour;
    font->defaultColour = font->currentColour = c;
    font->pendingColour = 0;
    font->Draw(x, half + y, text, end);
    if (state)
        state->current = font->currentColour;
    font->defaultColour = def;
    font->currentColour = cur;
    font->pendingColour = pend;
    d->SetRenderState(D3DRS_ALPHAREF, alphaRef);
}

void AddGlyphEvent(GlyphCallback callback, int x, int y, D3DFont* font, DWORD colour,
                   LayoutColourState* state, const std::u16string& text, bool advance, int cursorCount) {
    if (font)
        font->AddRef();
    glyphEvents.push_back(GlyphEvent{glyphTime, callback, x, y, font, colour, state, text});
    if (advance)
        glyphTime += RevealInterval();
    RecordTextCursor(x, y, font, cursorCount);
}

void FireDueGlyphEvents(double clock) {
    // A callback may add events (never here in practice); index, not iterators.
    for (size_t i = 0; i < glyphEvents.size(); ++i) {
        GlyphEvent& e = glyphEvents[i];
        if (e.time < 0 || e.time > clock)
            continue;
        e.time = -1;
        if (e.callback)
            e.callback(e.x, e.y, e.font, e.colour, nullptr, e.text.c_str(), (int)e.text.size());
        if (e.font) {
            e.font->Release();
            e.font = nullptr;
        }
    }
}

} // namespace scenario
