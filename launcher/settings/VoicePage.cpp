#include "launcher/settings/VoicePage.h"

#include "app/Settings.h"
#include "app/SoundCache.h"
#include "app/Volume.h"
#include "launcher/DialogUtilities.h"
#include "launcher/settings/SheetTemplates.h"
#include "platform/dialog/DialogTemplate.h"
#include "qlib/FileName.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "qlib/log.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/VoiceTable.h"

#include <algorithm>
#include <array>
#include <string>

namespace launcher {

namespace {

using INTERNATIONAL::system_text;
using scenario::kVoiceTable;

constexpr const char16_t* kSection = u"voice";
constexpr int kFirstVolumeButton = 1100;
constexpr int kVoicePageCtrlVolume = 0x80;
constexpr int kSmallCaptionHeight = 51; // SM_CYSMCAPTION

// The rows' labels in the page's language, as its template gives them to the boxes; the table's own
// labels are the Japanese ones.
std::array<std::u16string, 4> g_rowLabels;

const char16_t* RowLabel(int row) {
    if (row >= 0 && row < (int)g_rowLabels.size() && !g_rowLabels[(size_t)row].empty())
        return g_rowLabels[(size_t)row].c_str();
    return kVoiceTable[row].label ? kVoiceTable[row].label : u"";
}

bool IsFemale(int row) {
    return (kVoiceTable[row].flags & scenario::kVoiceRowFemale) != 0;
}

bool ValueExists(int row) {
    return RegValueExists(kSection, kVoiceTable[row].valueName) != 0;
}

void WriteRow(int row) {
    RegWriteDword((DWORD)scenario::VoiceSettingAt(row).value, kSection, kVoiceTable[row].valueName);
}

std::u16string Formatted(uint32_t text, const char16_t* label) {
    return INTERNATIONAL::format_local(system_text.get(text), {std::u16string_view(label ? label : u"")});
}

// The volume button: at the right end of the row's box, which gets shorter by the button and a gap.
void AddVolumeButton(HWND page, int row) {
    HWND box = GetDlgItem(page, kVoiceTable[row].controlId);
    RECT r{};
    if (!box || !GetWindowRect(box, &r))
        return;
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    const int width = DialogUnitsToPixelsX(72), gap = DialogUnitsToPixelsX(4);
    HWND button = CreateWindowExW(0, WC_BUTTONW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                  r.right - width, r.top, width, r.bottom - r.top, page,
                                  (HMENU)(intptr_t)(kFirstVolumeButton + row), nullptr, nullptr);
    if (!button)
        return;
    SendMessageW(button, WM_SETFONT, SendMessageW(page, WM_GETFONT, 0, 0), TRUE);
    SetWindowPos(box, nullptr, 0, 0, std::max<LONG>(0, r.right - r.left - width - gap), r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    AttachHintText(button, Formatted(INTERNATIONAL::SYSTEM_HINT_VOICE_ROW_VOLUME, RowLabel(row)).c_str());
}

void Refresh(HWND page) {
    bool male = true, female = true;
    ReadVoiceGroupSwitches(&male, &female);
    for (int i = 0; i < scenario::VoiceRowCount(); ++i)
        RefreshVoiceRow(page, i, male, female);
}

void RowBoxClicked(HWND page, int row) {
    scenario::VoiceSetting& s = scenario::VoiceSettingAt(row);
    if (IsDlgButtonChecked(page, kVoiceTable[row].controlId) == BST_CHECKED)
        s.value &= ~scenario::kVoiceRowOff;
    else
        s.value |= scenario::kVoiceRowOff;
    s.pending = 0;
    WriteRow(row);
    Refresh(page);
}

void VolumeButtonClicked(HWND page, int row) {
    const scenario::VoiceSetting& s = scenario::VoiceSettingAt(row);
    VoiceVolumeParam param;
    param.page = page;
    param.row = row;
    param.on = (s.value & scenario::kVoiceRowOff) == 0;
    param.volume = (int16_t)(s.value & 0xFFFF);
    if (DialogBoxParamW(nullptr, CurrentTemplateName(kVoiceVolumeDialog), GetAncestor(page, GA_ROOT),
                        VoiceVolumeDialog, (LPARAM)&param) != 1)
        return;
    scenario::SetVoiceRowSettings(kVoiceTable[row].controlId, param.volume, param.on);
    WriteRow(row);
    Refresh(page);
}

void GenderClicked(HWND page, bool female) {
    const bool maleOn = IsDlgButtonChecked(page, 1307) == BST_CHECKED;
    const bool femaleOn = IsDlgButtonChecked(page, 1308) == BST_CHECKED;
    // A switch turned on that was never stored stays unstored (on is its default).
    if (!(maleOn && !RegValueExists(kSection, u"male")))
        RegWriteDword(maleOn ? 1 : 0, kSection, u"male");
    if (!(femaleOn && !RegValueExists(kSection, u"female")))
        RegWriteDword(femaleOn ? 1 : 0, kSection, u"female");
    const bool on = female ? femaleOn : maleOn;
    for (int i = 0; i < scenario::VoiceRowCount(); ++i) {
        if (IsFemale(i) != female)
            continue;
        scenario::VoiceSetting& s = scenario::VoiceSettingAt(i);
        if (on)
            s.value &= ~scenario::kVoiceGroupOff;
        else
            s.value |= scenario::kVoiceGroupOff;
        if (ValueExists(i))
            WriteRow(i);
    }
    Refresh(page);
}

void VoicePageResetPage(HWND page) {
    if (MessageBoxW(page, system_text.get(INTERNATIONAL::SYSTEM_RESET_PAGE),
                    system_text.get(INTERNATIONAL::SYSTEM_TITLE_QUESTION),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    g_settings.voiceSkip = 0;
    CheckDlgButton(page, 1309, BST_UNCHECKED);
    RegEraseValue(u"main", u"VoiceSkip");
    RegEraseValue(kSection, u"male");
    RegEraseValue(kSection, u"female");
    CheckDlgButton(page, 1307, BST_CHECKED);
    CheckDlgButton(page, 1308, BST_CHECKED);
    for (int i = 0; i < scenario::VoiceRowCount(); ++i) {
        scenario::SetVoiceRowSettings(kVoiceTable[i].controlId, 100, true);
        if (ValueExists(i))
            WriteRow(i);
    }
    Refresh(page);
}

// The volume dialog's preview: one looping line of the row's character.
DSSound* g_preview = nullptr;

void ReleasePreview() {
    if (g_preview && g_pDirectSound)
        g_preview->Release();
    g_preview = nullptr;
}

void TunePreview(int position) {
    if (!g_preview)
        return;
    int volume = quillon::sound::g_voice_level - 10000;
    if (position < 100)
        volume = quillon::sound::scale_volume(volume, std::max(0, position) / 100.0);
    g_preview->SetVolume(volume);
}

// The line a row previews: the one it spoke last (this run or a former one), else the row's own pattern,
// else the sample voice; rows that stand for everyone else have no line of their own.
std::u16string PreviewLine(int row) {
    auto& remembered = scenario::RememberedSpeakers();
    auto it = remembered.find(row);
    if (it != remembered.end() && !it->second.empty())
        return it->second;
    const char16_t* pattern = kVoiceTable[row].sample;
    if (pattern && std::u16string_view(pattern) == u"*")
        return {};
    if (pattern && *pattern)
        return pattern;
    return u"Sy20040";
}

void StartPreview(int row, int position) {
    if (g_preview || !g_pDirectSound)
        return;
    const std::u16string line = PreviewLine(row);
    if (line.empty())
        return;
    // A remembered name comes from the settings: it must name a file inside the voice folder.
    WCHAR path[1024];
    if (FAILED(CreateFileName(path, 1024, 10, line.c_str()))) {
        quillon::log_print_w(
            u"Warning: VoiceVolumeDialog: \"%s\" is not a voice of the voice folder; nothing is "
            u"previewed.",
            line.c_str());
        return;
    }
    auto buffer = quillon::sound::get_buffer(quillon::sound::kVoice, line.c_str(), 0);
    if (!buffer || !buffer->data)
        return;
    const float gain = quillon::sound::g_voice_power ? quillon::sound::g_voice_power_gain : 1.0f;
    DSSound* sound = buffer->make_sound(kVoicePageCtrlVolume, quillon::sound::g_voice_level - 10000,
                                        buffer->effective_gain(gain), 0.0f);
    if (!sound)
        return;
    g_preview = sound;
    TunePreview(position);
    if (g_preview->buffer)
        g_preview->buffer->Play(0, 0, DSBPLAY_LOOPING);
}

} // namespace

void ReadVoiceGroupSwitches(bool* maleOn, bool* femaleOn) {
    DWORD male = 1, female = 1;
    RegReadValue(kSection, u"male", &male, sizeof male);
    RegReadValue(kSection, u"female", &female, sizeof female);
    *maleOn = male != 0;
    *femaleOn = female != 0;
}

void RefreshVoiceRow(HWND page, int row, bool maleOn, bool femaleOn) {
    const scenario::VoiceRow& r = kVoiceTable[row];
    HWND box = GetDlgItem(page, r.controlId);
    HWND button = GetDlgItem(page, kFirstVolumeButton + row);
    DWORD value = 100;
    const bool stored = RegReadValue(kSection, r.valueName, &value, sizeof value) != 0;
    if (!stored && (r.flags & 0xFF)) {
        SetWindowTextW(box, system_text.get(INTERNATIONAL::SYSTEM_VOICE_UNKNOWN));
        EnableWindow(box, FALSE);
        SetWindowTextW(button, u"100 %");
        EnableWindow(button, FALSE);
        return;
    }
    SetWindowTextW(box, RowLabel(row));
    const bool enabled = IsFemale(row) ? femaleOn : maleOn;
    EnableWindow(box, enabled ? TRUE : FALSE);
    const bool on = (value & scenario::kVoiceRowOff) == 0;
    CheckDlgButton(page, r.controlId, on ? BST_CHECKED : BST_UNCHECKED);
    const std::string text = std::to_string((int16_t)(value & 0xFFFF)) + " %";
    SetWindowTextW(button, std::u16string(text.begin(), text.end()).c_str());
    EnableWindow(button, enabled && on ? TRUE : FALSE);
}

INT_PTR CALLBACK VoiceSettingsPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        ReparentSettingsPage(hwnd);
        CheckDlgButton(hwnd, 1309, g_settings.voiceSkip ? BST_CHECKED : BST_UNCHECKED);
        bool male = true, female = true;
        ReadVoiceGroupSwitches(&male, &female);
        CheckDlgButton(hwnd, 1307, male ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hwnd, 1308, female ? BST_CHECKED : BST_UNCHECKED);
        for (int i = 0; i < scenario::VoiceRowCount(); ++i) {
            g_rowLabels[(size_t)i].clear();
            if (HWND box = GetDlgItem(hwnd, kVoiceTable[i].controlId)) {
                WCHAR text[256] = {};
                GetWindowTextW(box, text, 256);
                g_rowLabels[(size_t)i] = text;
                AttachHintText(box, Formatted(INTERNATIONAL::SYSTEM_HINT_VOICE_ROW, RowLabel(i)).c_str());
            }
            AddVolumeButton(hwnd, i);
            RefreshVoiceRow(hwnd, i, male, female);
        }
        for (const auto& hint : {std::pair<int, uint32_t>{1307, INTERNATIONAL::SYSTEM_HINT_MALE_VOICES},
                                 {1308, INTERNATIONAL::SYSTEM_HINT_FEMALE_VOICES},
                                 {1309, 32},
                                 {1310, 198}})
            if (HWND c = GetDlgItem(hwnd, hint.first))
                if (const char16_t* text = system_text.get(hint.second); text && *text)
                    AttachHintText(c, text);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (code != BN_CLICKED)
            return FALSE;
        for (int i = 0; i < scenario::VoiceRowCount(); ++i) {
            if (id == kVoiceTable[i].controlId) {
                RowBoxClicked(hwnd, i);
                return TRUE;
            }
            if (id == kFirstVolumeButton + i) {
                VolumeButtonClicked(hwnd, i);
                return TRUE;
            }
        }
        switch (id) {
        case 1307:
        case 1308:
            GenderClicked(hwnd, id == 1308);
            return TRUE;
        case 1310:
            VoicePageResetPage(hwnd);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_DESTROY:
        g_settings.voiceSkip = IsDlgButtonChecked(hwnd, 1309) == BST_CHECKED ? 1 : 0;
        RegWriteDwordIfChanged(g_settings.voiceSkip, 0, u"main", u"VoiceSkip");
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK VoiceVolumeDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* param = reinterpret_cast<VoiceVolumeParam*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        param = reinterpret_cast<VoiceVolumeParam*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        SendDlgItemMessageW(hwnd, 1244, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        SendDlgItemMessageW(hwnd, 1244, TBM_SETTICFREQ, 10, 0);
        SendDlgItemMessageW(hwnd, 1245, EM_LIMITTEXT, 3, 0);
        SetDlgItemTextW(hwnd, 1245, u"");
        SyncSliderAndEdit(hwnd, 1244, 1245, &param->volume, param->volume, 100);
        // The client area centred on the pointer.
        POINT cursor{};
        RECT client{}, window{};
        GetCursorPos(&cursor);
        GetClientRect(hwnd, &client);
        GetWindowRect(hwnd, &window);
        SetWindowPos(hwnd, nullptr, cursor.x - client.right / 2,
                     cursor.y - client.bottom / 2 - GetSystemMetrics(kSmallCaptionHeight), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        WCHAR title[256] = {};
        HWND box = param->page ? GetDlgItem(param->page, kVoiceTable[param->row].controlId) : nullptr;
        if (box)
            GetWindowTextW(box, title, 256);
        SetWindowTextW(hwnd, title);
        const std::u16string hint =
            box ? Formatted(INTERNATIONAL::SYSTEM_HINT_VOICE_ROW_VOLUME, title)
                : std::u16string(system_text.get(INTERNATIONAL::SYSTEM_HINT_VOICE_VOLUME));
        AttachHintText(GetDlgItem(hwnd, 1244), hint.c_str());
        AttachHintText(GetDlgItem(hwnd, 1245), hint.c_str());
        return TRUE;
    }
    case WM_HSCROLL: {
        if (!param)
            return FALSE;
        HWND slider = reinterpret_cast<HWND>(lParam);
        const int position = (int)SendMessageW(slider, TBM_GETPOS, 0, 0);
        SyncSliderAndEdit(hwnd, 1244, 1245, &param->volume, position, 100);
        const int code = LOWORD(wParam);
        if (code == TB_THUMBTRACK)
            StartPreview(param->row, param->volume);
        TunePreview(param->volume);
        if (code == TB_THUMBPOSITION)
            ReleasePreview();
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == 1245 && code == EN_CHANGE && param) {
            BOOL ok = FALSE;
            const UINT typed = GetDlgItemInt(hwnd, 1245, &ok, FALSE);
            if (ok)
                SyncSliderAndEdit(hwnd, 1244, 1245, &param->volume, (int32_t)std::min<UINT>(typed, 100), 100);
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL) {
            ReleasePreview();
            EndDialog(hwnd, id == IDOK ? 1 : 0);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE:
        ReleasePreview();
        EndDialog(hwnd, 0);
        return TRUE;
    case WM_DESTROY:
        ReleasePreview();
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace launcher
