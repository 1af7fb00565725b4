#include "launcher/settings/SheetTemplates.h"

#include "platform/dialog/DialogTemplate.h"
#include "platform/dialog/dialog.h"

namespace launcher {

namespace {

constexpr DWORD kSheetTemplatesVisible = WS_VISIBLE;
constexpr DWORD kSheetTemplatesButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kSheetTemplatesDefault = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kSheetTemplatesLabel = WS_VISIBLE | SS_LEFT;
constexpr DWORD kSheetTemplatesBox = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kSlider = WS_VISIBLE | WS_TABSTOP | TBS_NOTICKS;
constexpr DWORD kNumber = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER;
constexpr DWORD kPage = WS_CHILD | WS_VISIBLE;
constexpr short kPageWidth = 286, kPageHeight = 196;

const DialogTemplate kSheet{
    "sheet",
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    300,
    238,
    {u"設定", u"Settings"},
    {
        {1270, WC_TABCONTROLW, kSheetTemplatesVisible | WS_TABSTOP, 7, 7, 286, 210, {}},
        {1432, WC_BUTTONW, kSheetTemplatesDefault, 237, 220, 56, 14, {u"閉じる", u"Close"}},
    }};

// One volume row: its label, mute box, slider, percent field and "%" label, `y` dialog units down.
void AddVolumeRow(std::vector<DialogControlTemplate>& controls, int label, DialogText name, int mute,
                  int slider, int field, int percent, short y) {
    controls.push_back({label, WC_STATICW, kSheetTemplatesLabel, 8, (short)(y + 2), 62, 10, name});
    controls.push_back(
        {mute, WC_BUTTONW, kSheetTemplatesBox, 72, (short)(y + 2), 44, 10, {u"消音", u"Mute"}});
    controls.push_back({slider, TRACKBAR_CLASSW, kSlider, 118, y, 78, 14, {}});
    controls.push_back({field, WC_EDITW, kNumber, 200, (short)(y + 1), 24, 12, {}});
    controls.push_back(
        {percent, WC_STATICW, kSheetTemplatesLabel, 268, (short)(y + 3), 10, 10, {u"%", u"%"}});
}

DialogTemplate MakeSoundPage() {
    DialogTemplate page{"sound", kPage, 1, 12, kPageWidth, kPageHeight, {}, {}};
    auto& c = page.controls;
    AddVolumeRow(c, -1, {u"全体", u"Master"}, 1231, 1232, 1233, 1234, 8);
    c.push_back({1386, WC_STATICW, kSheetTemplatesLabel, 8, 28, 270, 1, {}});
    AddVolumeRow(c, 1385, {u"音楽", u"Music"}, 1235, 1236, 1237, 1238, 36);
    AddVolumeRow(c, 1384, {u"効果音", u"Sound effects"}, 1239, 1240, 1241, 1242, 56);
    AddVolumeRow(c, 1383, {u"音声", u"Voices"}, 1243, 1244, 1245, 1246, 76);
    AddVolumeRow(c, 1382, {u"バックボイス", u"Background voices"}, 1250, 1252, 1254, 1256, 96);
    c.push_back({1247,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 8,
                 122,
                 200,
                 10,
                 {u"音声を増幅する(&B)", u"&Boost the voices"}});
    c.push_back({1248,
                 WC_BUTTONW,
                 kSheetTemplatesButton,
                 150,
                 176,
                 130,
                 16,
                 {u"このページを初期設定に戻す", u"Reset this page"}});
    return page;
}

DialogTemplate MakeMessagePage() {
    DialogTemplate page{"message", kPage, 1, 12, kPageWidth, kPageHeight, {}, {}};
    auto& c = page.controls;
    c.push_back({-1, WC_STATICW, kSheetTemplatesLabel, 8, 8, 60, 10, {u"背景の濃さ", u"Background"}});
    c.push_back({1325, TRACKBAR_CLASSW, kSlider, 70, 6, 130, 14, {}});
    c.push_back({1251, WC_EDITW, kNumber, 204, 7, 24, 12, {}});
    c.push_back({1360, WC_STATICW, WS_VISIBLE | SS_BITMAP, 70, 21, 130, 4, {}});
    c.push_back({-1, WC_STATICW, kSheetTemplatesLabel, 8, 32, 60, 10, {u"表示速度", u"Text speed"}});
    c.push_back({1253, TRACKBAR_CLASSW, WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 70, 30, 130, 14, {}});
    c.push_back({1255, WC_EDITW, WS_VISIBLE | WS_BORDER | ES_READONLY, 8, 48, 270, 14, {}});
    c.push_back({1259, WC_STATICW, kSheetTemplatesLabel, 8, 72, 60, 10, {u"速度", u"Speed"}});
    c.push_back({1260, TRACKBAR_CLASSW, WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 70, 70, 130, 14, {}});
    c.push_back({1257,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 8,
                 92,
                 136,
                 10,
                 {u"未読もスキップする", u"Skip unread text too"}});
    c.push_back({1258,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 8,
                 104,
                 136,
                 10,
                 {u"スキップを解除しにくくする", u"Keep skipping"}});
    c.push_back({1261,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 8,
                 116,
                 136,
                 10,
                 {u"オートで音声なしを飛ばす", u"Auto: skip silent lines"}});
    c.push_back({1262, WC_BUTTONW, kSheetTemplatesBox, 146, 92, 136, 10, {u"ルビを表示する", u"Show ruby"}});
    c.push_back({1263,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 146,
                 104,
                 136,
                 10,
                 {u"既読の色を変える", u"Colour read text"}});
    c.push_back({1264,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 146,
                 116,
                 136,
                 10,
                 {u"ボタンを自動で隠す", u"Hide unused buttons"}});
    c.push_back({-1, WC_STATICW, kSheetTemplatesLabel, 8, 138, 40, 10, {u"フォント", u"Font"}});
    c.push_back({1340, WC_STATICW, kSheetTemplatesLabel, 50, 138, 150, 10, {}});
    c.push_back({1339, WC_BUTTONW, kSheetTemplatesButton, 206, 135, 72, 14, {u"変更...", u"Change..."}});
    c.push_back({1265,
                 WC_BUTTONW,
                 kSheetTemplatesButton,
                 150,
                 176,
                 130,
                 16,
                 {u"このページを初期設定に戻す", u"Reset this page"}});
    return page;
}

DialogTemplate MakeVoicePage() {
    DialogTemplate page{"voice", kPage, 1, 12, kPageWidth, kPageHeight, {}, {}};
    auto& c = page.controls;
    c.push_back({1307, WC_BUTTONW, kSheetTemplatesBox, 8, 8, 80, 10, {u"男性", u"Male"}});
    c.push_back({1308, WC_BUTTONW, kSheetTemplatesBox, 96, 8, 80, 10, {u"女性", u"Female"}});
    // The character rows; each gets its volume button at the right end when the page is made.
    c.push_back(
        {1191, WC_BUTTONW, kSheetTemplatesBox, 8, 28, 270, 14, {u"その他（男性）", u"Others (male)"}});
    c.push_back({1038, WC_BUTTONW, kSheetTemplatesBox, 8, 46, 270, 14, {u"朝凪 沙耶音", u"Sayane Asanagi"}});
    c.push_back(
        {1192, WC_BUTTONW, kSheetTemplatesBox, 8, 64, 270, 14, {u"その他（女性）", u"Others (female)"}});
    c.push_back({1309,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 8,
                 150,
                 270,
                 10,
                 {u"メッセージを進めるとき、音声を止める", u"Stop the voice when the message advances"}});
    c.push_back({1310,
                 WC_BUTTONW,
                 kSheetTemplatesButton,
                 150,
                 176,
                 130,
                 16,
                 {u"このページを初期設定に戻す", u"Reset this page"}});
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
        {-1, WC_STATICW, kSheetTemplatesLabel, 178, 11, 10, 10, {u"%", u"%"}},
        {1, WC_BUTTONW, kSheetTemplatesDefault, 86, 34, 50, 14, {u"OK", u"OK"}},
        {2, WC_BUTTONW, kSheetTemplatesButton, 142, 34, 50, 14, {u"キャンセル", u"Cancel"}},
    }};

DialogTemplate MakeOtherPage() {
    constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    DialogTemplate page{"other", kPage, 1, 12, kPageWidth, kPageHeight, {}, {}};
    auto& c = page.controls;
    c.push_back({1203,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 8,
                 6,
                 134,
                 10,
                 {u"マウスカーソル自動移動", u"Move the cursor to menus"}});
    c.push_back({1204, WC_STATICW, kSheetTemplatesLabel, 8, 20, 60, 10, {}});
    c.push_back({1205, TRACKBAR_CLASSW, WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 70, 18, 72, 14, {}});
    c.push_back(
        {1206, WC_BUTTONW, kSheetTemplatesBox, 8, 36, 134, 10, {u"説明ウィンドウ", u"Explanation balloons"}});
    c.push_back({1207, WC_STATICW, kSheetTemplatesLabel, 8, 50, 60, 10, {}});
    c.push_back({1208, TRACKBAR_CLASSW, WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 70, 48, 72, 14, {}});
    c.push_back({-1, WC_STATICW, kSheetTemplatesLabel, 8, 68, 60, 10, {u"カーソル", u"Cursor"}});
    c.push_back({1211, WC_COMBOBOXW, kList, 70, 66, 72, 80, {}});
    c.push_back(
        {-1, WC_STATICW, kSheetTemplatesLabel, 8, 86, 60, 10, {u"偽装(ウィンドウ)", u"Disguise (window)"}});
    c.push_back({1209, WC_COMBOBOXW, kList, 70, 84, 72, 80, {}});
    c.push_back(
        {-1, WC_STATICW, kSheetTemplatesLabel, 8, 104, 60, 10, {u"偽装(全画面)", u"Disguise (full)"}});
    c.push_back({1210, WC_COMBOBOXW, kList, 70, 102, 72, 80, {}});
    c.push_back({-1, WC_STATICW, kSheetTemplatesLabel, 150, 8, 34, 10, {u"縮小", u"Minify"}});
    c.push_back({1214, WC_COMBOBOXW, kList, 186, 6, 94, 80, {}});
    c.push_back({-1, WC_STATICW, kSheetTemplatesLabel, 150, 24, 34, 10, {u"拡大", u"Magnify"}});
    c.push_back({1215, WC_COMBOBOXW, kList, 186, 22, 94, 80, {}});
    c.push_back({1352,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 150,
                 40,
                 130,
                 10,
                 {u"画像を再利用し高速化する", u"Reuse loaded pictures"}});
    c.push_back({1212,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 150,
                 52,
                 130,
                 10,
                 {u"非アクティブ時に一時停止する", u"Pause when inactive"}});
    c.push_back({1213,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 150,
                 64,
                 130,
                 10,
                 {u"シナリオパートのエフェクトを有効化", u"Scenario effects"}});
    c.push_back({1336,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 150,
                 82,
                 130,
                 10,
                 {u"バトル中のスキップを常時有効", u"Battle skip always on"}});
    c.push_back({1337,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 150,
                 94,
                 130,
                 10,
                 {u"ユニット情報の表示を常時有効", u"Unit information"}});
    c.push_back({1358,
                 WC_BUTTONW,
                 kSheetTemplatesBox,
                 150,
                 106,
                 130,
                 10,
                 {u"遭遇時にびっくりして立ち止まる", u"Stop when meeting"}});
    c.push_back({-1, WC_STATICW, kSheetTemplatesLabel, 150, 122, 34, 10, {u"整頓", u"Sorting"}});
    c.push_back({1359, WC_COMBOBOXW, kList, 186, 120, 94, 80, {}});
    c.push_back({1318, WC_BUTTONW, kSheetTemplatesBox, 150, 140, 130, 10, {}});
    c.push_back({1216,
                 WC_BUTTONW,
                 kSheetTemplatesButton,
                 150,
                 176,
                 130,
                 16,
                 {u"このページを初期設定に戻す", u"Reset this page"}});
    return page;
}

DialogTemplate MakeEnvironmentPage() {
    constexpr DWORD kField = WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;
    constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    DialogTemplate page{"environment", kPage, 1, 12, kPageWidth, kPageHeight, {}, {}};
    auto& c = page.controls;
    const struct {
        int id;
        DialogText label;
        short y;
    } rows[] = {
        {1217, {u"CPU", u"Processor"}, 6},    {1218, {u"クロック", u"Clock"}, 22},
        {1219, {u"メモリ", u"Memory"}, 38},   {1220, {u"OS", u"System"}, 54},
        {1224, {u"ビデオ", u"Video"}, 104},   {1225, {u"ドライバ", u"Driver"}, 120},
        {1226, {u"サウンド", u"Sound"}, 136}, {1227, {u"ドライバ", u"Driver"}, 152},
    };
    for (const auto& r : rows) {
        c.push_back({-1, WC_STATICW, kSheetTemplatesLabel, 8, (short)(r.y + 2), 50, 10, r.label});
        c.push_back({r.id, WC_EDITW, kField, 60, r.y, 220, 12, {}});
    }
    c.push_back({-1, WC_STATICW, kSheetTemplatesLabel, 8, 72, 50, 10, {u"ドライブ", u"Drive"}});
    c.push_back({1356, WC_COMBOBOXW, kList, 60, 70, 40, 80, {}});
    c.push_back({1221, WC_EDITW, kField, 104, 70, 176, 12, {}});
    c.push_back({-1, WC_STATICW, kSheetTemplatesLabel, 60, 88, 30, 10, {u"空き", u"Free"}});
    c.push_back({1222, WC_EDITW, kField, 90, 86, 76, 12, {}});
    c.push_back({-1, WC_STATICW, kSheetTemplatesLabel, 170, 88, 30, 10, {u"容量", u"Size"}});
    c.push_back({1223, WC_EDITW, kField, 204, 86, 76, 12, {}});
    c.push_back({1230,
                 WC_EDITW,
                 WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                 8,
                 6,
                 272,
                 160,
                 {}});
    c.push_back({1228, WC_BUTTONW, kSheetTemplatesBox, 8, 178, 100, 12, {u"詳細表示(&V)", u"Detail &view"}});
    c.push_back({1229, WC_BUTTONW, kSheetTemplatesButton, 200, 176, 80, 16, {u"コピー(&C)", u"&Copy"}});
    return page;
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
    static const DialogTemplate other = MakeOtherPage();
    static const DialogTemplate environment = MakeEnvironmentPage();
    RegisterDialogTemplate(&kSheet, kSettingsSheet);
    RegisterDialogTemplate(&sound, kSoundPage);
    RegisterDialogTemplate(&message, kMessagePage);
    RegisterDialogTemplate(&voice, kVoicePage);
    RegisterDialogTemplate(&other, kOtherPage);
    RegisterDialogTemplate(&environment, kEnvironmentPage);
    RegisterDialogTemplate(&kVoiceVolume, kVoiceVolumeDialog);
}

} // namespace launcher
