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

DialogTemplate MakeMessagePage() {
    DialogTemplate page{"message", kPage, 1, 12, kPageWidth, kPageHeight, {}, {}};
    auto& c = page.controls;
    c.push_back({-1, WC_STATICW, kLabel, 8, 8, 60, 10, {u"背景の濃さ", u"Background"}});
    c.push_back({1325, TRACKBAR_CLASSW, kSlider, 70, 6, 130, 14, {}});
    c.push_back({1251, WC_EDITW, kNumber, 204, 7, 24, 12, {}});
    c.push_back({1360, WC_STATICW, kLabel, 70, 21, 130, 4, {}});
    c.push_back({-1, WC_STATICW, kLabel, 8, 32, 60, 10, {u"表示速度", u"Text speed"}});
    c.push_back({1253, TRACKBAR_CLASSW, WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 70, 30, 130, 14, {}});
    c.push_back({1255, WC_EDITW, WS_VISIBLE | WS_BORDER | ES_READONLY, 8, 48, 270, 14, {}});
    c.push_back({1259, WC_STATICW, kLabel, 8, 72, 60, 10, {u"速度", u"Speed"}});
    c.push_back({1260, TRACKBAR_CLASSW, WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 70, 70, 130, 14, {}});
    c.push_back({1257, WC_BUTTONW, kBox, 8, 92, 136, 10, {u"未読もスキップする", u"Skip unread text too"}});
    c.push_back({1258, WC_BUTTONW, kBox, 8, 104, 136, 10, {u"スキップを解除しにくくする", u"Keep skipping"}});
    c.push_back(
        {1261, WC_BUTTONW, kBox, 8, 116, 136, 10, {u"オートで音声なしを飛ばす", u"Auto: skip silent lines"}});
    c.push_back({1262, WC_BUTTONW, kBox, 146, 92, 136, 10, {u"ルビを表示する", u"Show ruby"}});
    c.push_back({1263, WC_BUTTONW, kBox, 146, 104, 136, 10, {u"既読の色を変える", u"Colour read text"}});
    c.push_back({1264, WC_BUTTONW, kBox, 146, 116, 136, 10, {u"ボタンを自動で隠す", u"Hide unused buttons"}});
    c.push_back({-1, WC_STATICW, kLabel, 8, 138, 40, 10, {u"フォント", u"Font"}});
    c.push_back({1340, WC_STATICW, kLabel, 50, 138, 150, 10, {}});
    c.push_back({1339, WC_BUTTONW, kButton, 206, 135, 72, 14, {u"変更...", u"Change..."}});
    c.push_back(
        {1265, WC_BUTTONW, kButton, 150, 176, 130, 16, {u"このページを初期設定に戻す", u"Reset this page"}});
    return page;
}

DialogTemplate MakeVoicePage() {
    DialogTemplate page{"voice", kPage, 1, 12, kPageWidth, kPageHeight, {}, {}};
    auto& c = page.controls;
    c.push_back({1307, WC_BUTTONW, kBox, 8, 8, 80, 10, {u"男性", u"Male"}});
    c.push_back({1308, WC_BUTTONW, kBox, 96, 8, 80, 10, {u"女性", u"Female"}});
    // The character rows; each gets its volume button at the right end when the page is made.
    c.push_back({1191, WC_BUTTONW, kBox, 8, 28, 270, 14, {u"その他（男性）", u"Others (male)"}});
    c.push_back({1038, WC_BUTTONW, kBox, 8, 46, 270, 14, {u"朝凪 沙耶音", u"Sayane Asanagi"}});
    c.push_back({1192, WC_BUTTONW, kBox, 8, 64, 270, 14, {u"その他（女性）", u"Others (female)"}});
    c.push_back({1309,
                 WC_BUTTONW,
                 kBox,
                 8,
                 150,
                 270,
                 10,
                 {u"メッセージを進めるとき、音声を止める", u"Stop the voice when the message advances"}});
    c.push_back(
        {1310, WC_BUTTONW, kButton, 150, 176, 130, 16, {u"このページを初期設定に戻す", u"Reset this page"}});
    return page;
}

const DialogTemplate kVoiceVolume{
    "voicevolume",
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    200,
    56,
    {u"音量", u"Volume"},
    {
        {1244, TRACKBAR_CLASSW, WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 6, 8, 136, 14, {}},
        {1245, WC_EDITW, kNumber, 146, 9, 28, 12, {}},
        {-1, WC_STATICW, kLabel, 178, 11, 10, 10, {u"%", u"%"}},
        {1, WC_BUTTONW, kDefault, 86, 34, 50, 14, {u"OK", u"OK"}},
        {2, WC_BUTTONW, kButton, 142, 34, 50, 14, {u"キャンセル", u"Cancel"}},
    }};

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
    static const DialogTemplate message = MakeMessagePage();
    static const DialogTemplate voice = MakeVoicePage();
    static const DialogTemplate other = MakeEmptyPage("other");
    static const DialogTemplate environment = MakeEmptyPage("environment");
    RegisterDialogTemplate(&kSheet, kSettingsSheet);
    RegisterDialogTemplate(&sound, kSoundPage);
    RegisterDialogTemplate(&message, kMessagePage);
    RegisterDialogTemplate(&voice, kVoicePage);
    RegisterDialogTemplate(&other, kOtherPage);
    RegisterDialogTemplate(&environment, kEnvironmentPage);
    RegisterDialogTemplate(&kVoiceVolume, kVoiceVolumeDialog);
}

} // namespace launcher
