#include "launcher/settings/MessagePage.h"

#include "app/Settings.h"
#include "app/WndProc.h"
#include "launcher/DialogUtilities.h"
#include "platform/win32/time.h"
#include "qlib/FontDesc.h"
#include "qlib/Grapheme.h"
#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/RegistrySettings.h"
#include "script/scenario/MessageWindow.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace launcher {

namespace {

using INTERNATIONAL::system_text;

constexpr UINT_PTR kSampleTimer = 3;
constexpr HsvColour kDefaultColour{0, 0, 255, 153};
constexpr DWORD kDefaultWndColor = 0x99FFFFFF;

constexpr double kSecondsPerCharacter[] = {0.115, 0.095, 0.08, 0.065, 0.05,   0.04, 0.03,
                                           0.02,  0.015, 0.01, 0.005, 0.0025, 0};

constexpr struct {
    uint32_t label;
    DWORD interval, unit;
} kAutoSpeeds[] = {
    {INTERNATIONAL::SYSTEM_SPEED_VERY_SLOW, 2000, 100}, {INTERNATIONAL::SYSTEM_SPEED_SLOW, 1500, 80},
    {INTERNATIONAL::SYSTEM_SPEED_NORMAL, 1000, 60},     {INTERNATIONAL::SYSTEM_SPEED_FAST, 700, 35},
    {INTERNATIONAL::SYSTEM_SPEED_VERY_FAST, 300, 10},
};

// The six option boxes and their running values with defaults.
struct Option {
    int box;
    DWORD GameSettings::*value;
    const char16_t* name;
    DWORD fallback;
};
constexpr Option kOptions[] = {
    {1257, &GameSettings::msgSkipUnseen, u"MsgSkipUnseen", 0},
    {1258, &GameSettings::msgSkipLowCancel, u"MsgSkipLowCancel", 0},
    {1262, &GameSettings::msgUseRuby, u"MsgUseRuby", 1},
    {1261, &GameSettings::msgAutoNoVoiceToSkip, u"MsgAutoNoVoiceToSkip", 0},
    {1263, &GameSettings::msgAlreadyColor, u"MsgAlreadyColor", 0},
    {1264, &GameSettings::msgBtnAutoHide, u"MsgBtnAutoHide", 0},
};

constexpr struct {
    int control;
    uint32_t text;
} kMessagePageHints[] = {
    {1257, 35}, {1258, 29},  {1262, 34},  {1253, 181}, {1260, 33},  {1261, 36}, {1325, 28},
    {1251, 28}, {1265, 198}, {1263, 183}, {1264, 180}, {1339, 203}, {2, 14},
};

// One page at a time: the working colour and the sample.
HsvColour g_colour;
MessageSample g_sample;
DWORD g_lastTick = 0;

std::u16string NumberText(int32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

HsvColour RunningColour() {
    return {g_settings.wndHsv[0], g_settings.wndHsv[1], g_settings.wndHsv[2], g_settings.wndHsv[3]};
}

void StoreColour(const HsvColour& c) {
    g_settings.wndHsv[0] = c.hue;
    g_settings.wndHsv[1] = c.saturation;
    g_settings.wndHsv[2] = c.value;
    g_settings.wndHsv[3] = c.alpha;
    g_settings.wndColor = HsvToArgb(c);
    // The message windows read the colour at every draw: the frame only has to be drawn again.
    if (HWND main = GetMainWindow())
        InvalidateRect(main, nullptr, FALSE);
}

// The density (alpha) channel from a new value; the page has no hue, saturation or value controls.
void SetAlpha(HWND page, int32_t value) {
    if (SyncSliderAndEdit(page, 1325, 1251, &g_colour.alpha, value, 255))
        StoreColour(g_colour);
}

std::u16string FaceOf(const LOGFONTW& font) {
    return std::u16string(font.lfFaceName, std::find(font.lfFaceName, font.lfFaceName + 32, u'\0'));
}

// The faces the localisation names in its font lists, built once.
const std::set<std::string>& LocalisedFaces() {
    static const std::set<std::string> faces = [] {
        std::set<std::string> set;
        const auto& info = INTERNATIONAL::LocalizeInfoEx::instance();
        for (const auto& list : {info.proportional_fonts(), info.condensed_fonts(), info.traditional_fonts(),
                                 info.monospace_fonts(), info.monospace_wo_anti_fonts(), info.console_fonts(),
                                 info.monostep_fonts()})
            for (const auto& entry : list)
                if (entry.face)
                    set.insert(entry.face);
        return set;
    }();
    return faces;
}

std::string Utf8Of(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void ShowAutoSpeed(HWND page, int index) {
    SetDlgItemTextW(
        page, 1259,
        INTERNATIONAL::format_local(system_text.get(INTERNATIONAL::SYSTEM_AUTO_SPEED_FORMAT),
                                    {std::u16string_view(system_text.get(kAutoSpeeds[index].label))})
            .c_str());
}

// One step of the speed sample: the text up to the last grapheme shown.
void TickSample(HWND page, double seconds) {
    const char16_t* text = system_text.get(INTERNATIONAL::SYSTEM_MESSAGE_SAMPLE);
    std::vector<int32_t> ends;
    GRAPHEME::segment(text, -1, [&](const GRAPHEME::SSEGMENT& s) {
        ends.push_back(s.end);
        return true;
    });
    const int shown =
        g_sample.Advance(seconds, SampleSecondsPerCharacter(g_settings.textSpeed), (int)ends.size());
    const std::u16string prefix(text, shown > 0 ? (size_t)ends[(size_t)shown - 1] : 0);
    SetDlgItemTextW(page, 1255, prefix.c_str());
}

void MessagePageResetPage(HWND page) {
    if (MessageBoxW(page, system_text.get(INTERNATIONAL::SYSTEM_RESET_PAGE),
                    system_text.get(INTERNATIONAL::SYSTEM_TITLE_QUESTION),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    g_colour = kDefaultColour;
    StoreColour(g_colour);
    SyncSliderAndEdit(page, 1325, 1251, &g_colour.alpha, g_colour.alpha, 255);
    for (const Option& o : kOptions) {
        g_settings.*o.value = o.fallback;
        CheckDlgButton(page, o.box, o.fallback ? BST_CHECKED : BST_UNCHECKED);
    }
    g_settings.textSpeed = 8;
    SendDlgItemMessageW(page, 1253, TBM_SETPOS, TRUE, 8);
    g_settings.msgAutoUnit = 60;
    g_settings.msgAutoInterval = 1000;
    SendDlgItemMessageW(page, 1260, TBM_SETPOS, TRUE, 2);
    ShowAutoSpeed(page, 2);
    RegEraseValue(u"main", u"MessageFont");
    LoadMessageFont();
    SetDlgItemTextW(page, 1340, FaceOf(scenario::MessageFontDescription().logfont).c_str());
    for (const char16_t* name : {u"MsgSkipUnseen", u"MsgSkipLowCancel", u"MsgUseRuby", u"TextSpeed",
                                 u"MsgAutoInterval", u"MsgAutoUnit", u"MsgAutoNoVoiceToSkip",
                                 u"MsgAlreadyColor", u"MsgBtnAutoHide", u"WndColor", u"WndColorHSV"})
        RegEraseValue(u"main", name);
    g_settings.wndHsvStored = false;
}

bool FaceFilter(const char* family, bool slanted, void*) {
    return MessageFontFaceAllowed(family, slanted);
}

// The density bar under the background slider: the message window's colour from clear to solid over a
// chequered ground.
constexpr WORD kColourBar = 1360;

void RegisterColourBar() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    constexpr int kWidth = 256, kHeight = 8;
    std::vector<uint32_t> argb((size_t)kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool light = ((x / 4) + (y / 4)) % 2 == 0;
            const int ground = light ? 0xE0 : 0xA0;
            const int alpha = x * 255 / (kWidth - 1);
            auto mix = [&](int colour) { return (colour * alpha + ground * (255 - alpha)) / 255; };
            argb[(size_t)y * kWidth + x] =
                0xFF000000u | (uint32_t)mix(0x20) << 16 | (uint32_t)mix(0x28) << 8 | (uint32_t)mix(0x48);
        }
    RegisterBitmapResource(kColourBar, kWidth, kHeight, argb.data());
}

// The bar as wide as the slider above it, its height following the picture's proportions.
void PlaceColourBar(HWND page) {
    RegisterColourBar();
    HWND bar = GetDlgItem(page, kColourBar);
    HWND slider = GetDlgItem(page, 1325);
    HANDLE picture = LoadImageW(nullptr, MAKEINTRESOURCEW(kColourBar), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
    SIZE size{};
    RECT r{};
    if (!bar || !slider || !picture || !GetBitmapSize(picture, &size) || !GetWindowRect(slider, &r) ||
        size.cx <= 0)
        return;
    const int width = r.right - r.left;
    SetWindowPos(bar, nullptr, 0, 0, width, std::max(1, (int)(width * size.cy / size.cx)),
                 SWP_NOMOVE | SWP_NOZORDER);
    SendMessageW(bar, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)picture);
}

void ChooseMessageFont(HWND page) {
    LOGFONTW font = INTERNATIONAL::message_font().records[0].logfont;
    font.lfHeight = 22;
    const LOGFONTW& current = scenario::MessageFontDescription().logfont;
    std::copy(std::begin(current.lfFaceName), std::end(current.lfFaceName), std::begin(font.lfFaceName));
    font.lfFaceName[31] = u'\0';
    font.lfWeight = current.lfWeight;
    CHOOSEFONTW choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = page;
    choose.lpLogFont = &font;
    // Scalable faces that exist, without vertical ones; no size or script to choose.
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS | CF_SCALABLEONLY | CF_TTONLY |
                   CF_FORCEFONTEXIST | CF_NOSIZESEL | CF_NOSCRIPTSEL;
    SetFontChooserFilter(&FaceFilter, nullptr);
    const BOOL chosen = ChooseFontW(&choose);
    SetFontChooserFilter(nullptr, nullptr);
    if (!chosen)
        return;
    ApplyChosenMessageFont(font);
    SetDlgItemTextW(page, 1340, FaceOf(scenario::MessageFontDescription().logfont).c_str());
}

void MessagePageWritePage(HWND page) {
    for (const Option& o : kOptions) {
        g_settings.*o.value = IsDlgButtonChecked(page, o.box) == BST_CHECKED ? 1 : 0;
        RegWriteDwordIfChanged(g_settings.*o.value, o.fallback, u"main", o.name);
    }
    RegWriteDwordIfChanged(g_settings.textSpeed, 8, u"main", u"TextSpeed");
    RegWriteDwordIfChanged(g_settings.msgAutoInterval, 1000, u"main", u"MsgAutoInterval");
    RegWriteDwordIfChanged(g_settings.msgAutoUnit, 60, u"main", u"MsgAutoUnit");
    RegWriteDwordIfChanged(g_settings.wndColor, kDefaultWndColor, u"main", u"WndColor");
    const HsvColour c = RunningColour();
    const bool isDefault = c.hue == kDefaultColour.hue && c.saturation == kDefaultColour.saturation &&
                           c.value == kDefaultColour.value && c.alpha == kDefaultColour.alpha;
    if (!isDefault || RegValueExists(u"main", u"WndColorHSV")) {
        RegWriteValue(u"main", u"WndColorHSV", REG_BINARY, g_settings.wndHsv, sizeof g_settings.wndHsv);
        g_settings.wndHsvStored = true;
    }
}

} // namespace

int MessageSample::Advance(double seconds, double perCharacter, int total) {
    elapsed_ += seconds;
    if (perCharacter <= 0) {
        shown_ = total;
        return shown_;
    }
    if (shown_ >= total) {
        if (elapsed_ >= 0.5) {
            shown_ = 0;
            elapsed_ = 0;
        }
        return shown_;
    }
    while (shown_ < total && elapsed_ >= perCharacter) {
        elapsed_ -= perCharacter;
        ++shown_;
    }
    if (shown_ >= total)
        elapsed_ = 0;
    return shown_;
}

double SampleSecondsPerCharacter(uint32_t speed) {
    return kSecondsPerCharacter[std::min<uint32_t>(speed, 12)];
}

int FindAutoSpeedIndex(int32_t unit) {
    for (int i = 0; i < (int)std::size(kAutoSpeeds); ++i)
        if ((int32_t)kAutoSpeeds[i].unit <= unit)
            return i;
    for (int i = 0; i < (int)std::size(kAutoSpeeds); ++i)
        if (kAutoSpeeds[i].unit == 60)
            return i;
    return (int)std::size(kAutoSpeeds) / 2;
}

void LoadMessageFont() {
    const INTERNATIONAL::font_description& fallback = INTERNATIONAL::message_font().records[0];
    INTERNATIONAL::font_description record = fallback;
    LOGFONTW stored{};
    DWORD size = 0;
    if (RegReadValue(u"main", u"MessageFont", &stored, sizeof stored, &size) && size == sizeof stored) {
        record.logfont = stored;
        // The face is read up to its first zero within the record's 32 units.
        std::fill(
            std::find(std::begin(record.logfont.lfFaceName), std::end(record.logfont.lfFaceName), u'\0'),
            std::end(record.logfont.lfFaceName), u'\0');
        record.logfont.lfFaceName[31] = u'\0';
        record.logfont.lfHeight = 0;
        record.logfont.lfWidth = 0;
        if (record.logfont.lfWeight == fallback.logfont.lfWeight)
            record.flags = LocalisedFaces().count(Utf8Of(FaceOf(record.logfont))) ? 0
                           : (fallback.flags & 3) == 0                            ? 4
                                                                                  : 3;
        else
            record.flags = 3;
        g_settings.messageFont.assign((const BYTE*)&stored, (const BYTE*)&stored + sizeof stored);
    } else {
        g_settings.messageFont.clear();
    }
    scenario::MessageFontDescription() = record;
    scenario::RecreateWindowFont();
}

void ApplyChosenMessageFont(LOGFONTW font) {
    font.lfItalic = font.lfUnderline = font.lfStrikeOut = 0;
    const LOGFONTW& fallback = INTERNATIONAL::message_font().records[0].logfont;
    if (font.lfWeight == fallback.lfWeight && FaceOf(font) == FaceOf(fallback))
        RegEraseValue(u"main", u"MessageFont");
    else
        RegWriteValue(u"main", u"MessageFont", REG_BINARY, &font, sizeof font);
    LoadMessageFont();
}

bool MessageFontFaceAllowed(const char* family, bool slanted) {
    return family && *family && family[0] != '@' && !slanted;
}

INT_PTR CALLBACK MessageSettingsPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        ReparentSettingsPage(hwnd);
        g_colour = RunningColour();
        SendDlgItemMessageW(hwnd, 1325, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
        SendDlgItemMessageW(hwnd, 1251, EM_LIMITTEXT, 3, 0);
        SendDlgItemMessageW(hwnd, 1325, TBM_SETPOS, TRUE, g_colour.alpha);
        SetDlgItemTextW(hwnd, 1251, NumberText(g_colour.alpha).c_str());
        for (const Option& o : kOptions)
            CheckDlgButton(hwnd, o.box, g_settings.*o.value ? BST_CHECKED : BST_UNCHECKED);
        SendDlgItemMessageW(hwnd, 1253, TBM_SETRANGE, TRUE, MAKELPARAM(0, 12));
        SendDlgItemMessageW(hwnd, 1253, TBM_SETTICFREQ, 1, 0);
        SendDlgItemMessageW(hwnd, 1253, TBM_SETPOS, TRUE, (LPARAM)std::min<DWORD>(g_settings.textSpeed, 12));
        g_sample.Reset();
        g_lastTick = GetTickCount();
        TickSample(hwnd, 0);
        SetTimer(hwnd, kSampleTimer, 10, nullptr);
        const int auto_ = FindAutoSpeedIndex((int32_t)g_settings.msgAutoUnit);
        SendDlgItemMessageW(hwnd, 1260, TBM_SETRANGE, TRUE, MAKELPARAM(0, 4));
        SendDlgItemMessageW(hwnd, 1260, TBM_SETTICFREQ, 1, 0);
        SendDlgItemMessageW(hwnd, 1260, TBM_SETPOS, TRUE, auto_);
        ShowAutoSpeed(hwnd, auto_);
        SetDlgItemTextW(hwnd, 1340, FaceOf(scenario::MessageFontDescription().logfont).c_str());
        PlaceColourBar(hwnd);
        for (const auto& hint : kMessagePageHints)
            if (HWND c = GetDlgItem(hwnd, hint.control))
                if (const char16_t* text = system_text.get(hint.text); text && *text)
                    AttachHintText(c, text);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == kSampleTimer) {
            const DWORD now = GetTickCount();
            TickSample(hwnd, (now - g_lastTick) / 1000.0);
            g_lastTick = now;
            return TRUE;
        }
        return FALSE;
    case WM_HSCROLL: {
        HWND slider = reinterpret_cast<HWND>(lParam);
        const int position = slider ? (int)SendMessageW(slider, TBM_GETPOS, 0, 0) : 0;
        if (slider && slider == GetDlgItem(hwnd, 1253)) {
            g_settings.textSpeed = (DWORD)std::clamp(position, 0, 12);
        } else if (slider && slider == GetDlgItem(hwnd, 1260)) {
            const int row = std::clamp(position, 0, (int)std::size(kAutoSpeeds) - 1);
            g_settings.msgAutoUnit = kAutoSpeeds[row].unit;
            g_settings.msgAutoInterval = kAutoSpeeds[row].interval;
            ShowAutoSpeed(hwnd, row);
        } else if (slider && slider == GetDlgItem(hwnd, 1325)) {
            SetAlpha(hwnd, position);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == 1251 && code == EN_CHANGE) {
            BOOL ok = FALSE;
            const UINT value = GetDlgItemInt(hwnd, 1251, &ok, FALSE);
            if (ok)
                SetAlpha(hwnd, (int32_t)std::min<UINT>(value, 255));
            return TRUE;
        }
        if (id == 1339 && code == BN_CLICKED) {
            ChooseMessageFont(hwnd);
            return TRUE;
        }
        if (id == 1265 && code == BN_CLICKED) {
            MessagePageResetPage(hwnd);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        KillTimer(hwnd, kSampleTimer);
        MessagePageWritePage(hwnd);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace launcher
