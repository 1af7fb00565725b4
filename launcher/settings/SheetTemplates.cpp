#include "launcher/settings/SheetTemplates.h"

#include "platform/dialog/DialogTemplate.h"
#include "platform/dialog/dialog.h"

namespace launcher {

namespace {

constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefault = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
constexpr DWORD kBox = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kSlider = WS_VISIBLE | WS_TABSTOP | TBS_NOTICKS;
constexpr DWORD kNumber = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER;
constexpr DWORD kPage = WS_CHILD | WS_VISIBLE;
constexpr short kPageWidth = 286, kPageHeight = 196;

const DialogTemplate kSheet{"sheet",
                            DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                            0,
                            0,
                            300,
                            238,
                            {u"設定", u"Settings"},
                            {
                                {1270, WC_TABCONTROLW, kVisible | WS_TABSTOP, 7, 7, 286, 210, {}},
                                {1432, WC_BUTTONW, kDefault, 237, 220, 56, 14, {u"閉じる", u"Close"}},
                            }};

// One volume row: its label, mute box, slider, percent field and "%" label, `y` dialog units down.
void AddVolumeRow(std::vector<DialogControlTemplate>& controls, int label, DialogText name, int mute,
                  int slider, int field, int percent, short y) {
    controls.push_back({label, WC_STATICW, kLabel, 8, (short)(y + 2), 62, 10, name});
    controls.push_back({mute, WC_BUTTONW, kBox, 72, (short)(y + 2), 44, 10, {u"消音", u"Mute"}});
    controls.push_back({slider, TRACKBAR_CLASSW, kSlider, 118, y, 78, 14, {}});
    controls.push_back({field, WC_EDITW, kNumber, 200, (short)(y + 1), 24, 12, {}});
    controls.push_back({percent, WC_STATICW, kLabel, 268, (short)(y + 3), 10, 10, {u"%", u"%"}});
}

DialogTemplate MakeSoundPage() {
    DialogTemplate page{"sound", kPage, 1, 12, kPageWidth, kPageHeight, {}, {}};
    auto& c = page.controls;
    AddVolumeRow(c, -1, {u"全体", u"Master"}, 1231, 1232, 1233, 1234, 8);
    c.push_back({1386, WC_STATICW, kLabel, 8, 28, 270, 1, {}});
    AddVolumeRow(c, 1385, {u"音楽", u"Music"}, 1235, 1236, 1237, 1238, 36);
    AddVolumeRow(c, 1384, {u"効果音", u"Sound effects"}, 1239, 1240, 1241, 1242, 56);
    AddVolumeRow(c, 1383, {u"音声", u"Voices"}, 1243, 1244, 1245, 1246, 76);
    AddVolumeRow(c, 1382, {u"バックボイス", u"Background voices"}, 1250, 1252, 1254, 1256, 96);
    c.push_back({1247, WC_BUTTONW, kBox, 8, 122, 200, 10, {u"音声を増幅する(&B)", u"&Boost the voices"}});
    c.push_back(
        {1248, WC_BUTTONW, kButton, 150, 176, 130, 16, {u"このページを初期設定に戻す", u"Reset this page"}});
    return page;
}

// A page whose settings live elsewhere for now: it shows nothing.
DialogTemplate MakeEmptyPage(const char* name) {
    return DialogTemplate{name, kPage, 1, 12, kPageWidth, kPageHeight, {}, {}};
}

} // namespace

void RegisterSheetTemplates() {
    static bool done = false;
    if (done)
        return;
    done = true;
    static const DialogTemplate sound = MakeSoundPage();
    static const DialogTemplate message = MakeEmptyPage("message");
    static const DialogTemplate voice = MakeEmptyPage("voice");
    static const DialogTemplate other = MakeEmptyPage("other");
    static const DialogTemplate environment = MakeEmptyPage("environment");
    RegisterDialogTemplate(&kSheet, kSettingsSheet);
    RegisterDialogTemplate(&sound, kSoundPage);
    RegisterDialogTemplate(&message, kMessagePage);
    RegisterDialogTemplate(&voice, kVoicePage);
    RegisterDialogTemplate(&other, kOtherPage);
    RegisterDialogTemplate(&environment, kEnvironmentPage);
}

} // namespace launcher
