#include "launcher/DialogTemplates.h"

#include "platform/dialog/DialogTemplate.h"
#include "platform/dialog/dialog.h"
#include "qlib/LocalizeInfo.h"

#include <algorithm>

namespace launcher {

namespace {

constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefault = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;

const DialogTemplate kLanguage{
    "language",
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    180,
    124,
    {u"言語", u"Language"},
    {
        {-1,
         WC_STATICW,
         kLabel,
         10,
         8,
         160,
         10,
         {u"プレイする言語を選んでください", u"Choose the language to play in"}},
        {1439, WC_LISTBOXW, kVisible | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 10, 22, 160, 72, {}},
        {1, WC_BUTTONW, kDefault, 66, 102, 50, 14, {u"次へ", u"Next"}},
        {2, WC_BUTTONW, kButton, 120, 102, 50, 14, {u"終了", u"Quit"}},
    }};

const DialogTemplate kSafety{
    "safety",
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    344,
    206,
    {u"お知らせ", u"Notice"},
    {
        {1267, WC_EDITW, kVisible | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 8, 8, 328, 164, {}},
        {1430, WC_BUTTONW, kDefault, 8, 180, 104, 18, {u"ゲームを起動する(&G)", u"Start the &game"}},
        {1431, WC_BUTTONW, kButton, 120, 180, 104, 18, {u"Windowsに戻る(&X)", u"E&xit to the desktop"}},
        {41028, WC_BUTTONW, kButton, 232, 158, 104, 18, {u"マニュアルの表示(&M)", u"Show the &manual"}},
        {1266,
         WC_BUTTONW,
         kButton,
         232,
         180,
         104,
         18,
         {u"サポートにメールを送る(&S)", u"&Send a mail to support"}},
        {2, WC_BUTTONW, kButton, 8, 240, 50, 14, {u"Cancel", u"Cancel"}},
    }};

const DialogTemplate kVersion{"version",
                              DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                              0,
                              0,
                              230,
                              76,
                              {u"バージョン情報", u"About"},
                              {
                                  {1201, WC_STATICW, kVisible | SS_ICON, 10, 10, 21, 20, {u"100", u"100"}},
                                  {1200, WC_STATICW, kVisible | SS_CENTER, 40, 10, 180, 36, {}},
                                  {1, WC_BUTTONW, kDefault, 90, 54, 50, 14, {u"OK", u"OK"}},
                              }};

const DialogTemplate kModeFailed{
    "modefailure",
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    270,
    112,
    {u"エラー", u"Error"},
    {
        {1311,
         WC_STATICW,
         kLabel,
         10,
         10,
         250,
         10,
         {u"ウィンドウモードへの切り替えに失敗しました。", u"Switching to window mode failed."}},
        {1272,
         WC_STATICW,
         kLabel,
         10,
         10,
         250,
         10,
         {u"フルスクリーンモードへの切り替えに失敗しました。", u"Switching to full screen failed."}},
        {1391,
         WC_STATICW,
         kLabel,
         10,
         24,
         250,
         10,
         {u"未対応の解像度である可能性があります。", u"The resolution may not be supported."}},
        {1312,
         WC_STATICW,
         kLabel,
         10,
         38,
         250,
         28,
         {u"起動時の環境設定で、「フルスクリーン不可」と\u3000” 表示されていない "
          u"”\u3000解像度で試してみてください。",
          u"Try a resolution that the start-up settings do not mark as \u201Cnot possible in full "
          u"screen\u201D."}},
        {1434,
         WC_BUTTONW,
         kDefault,
         10,
         80,
         160,
         18,
         {u"解像度を切り替えずに、ゲームを再開", u"Resume the game without switching"}},
        {1435, WC_BUTTONW, kButton, 176, 80, 84, 18, {u"ゲームを終了", u"Quit the game"}},
        {2,
         WC_BUTTONW,
         kButton,
         10,
         140,
         160,
         14,
         {u"解像度を切り替えずにゲームを再開", u"Resume the game without switching"}},
    }};

const DialogTemplate kDirectX{
    "directx",
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    270,
    120,
    {},
    {
        {1362,
         WC_STATICW,
         kLabel,
         10,
         10,
         250,
         70,
         {u"ファイルが不足しており、一部のシーンで正常に表示できない可能性があります。\n\n"
          u"「DirectX エンド ユーザー ランタイム Web "
          u"インストーラ」をダウンロードし、再インストールすることをお勧めします。",
          u"Some files are missing, so some scenes may not be shown correctly.\n\nDownloading and installing "
          u"the "
          u"\u201CDirectX End-User Runtime Web Installer\u201D again is recommended."}},
        {1436, WC_BUTTONW, kDefault, 10, 90, 160, 18, {u"このままゲームをプレイする", u"Play the game now"}},
        {1437, WC_BUTTONW, kButton, 176, 90, 84, 18, {u"DirectXをダウンロード", u"Download DirectX"}},
        {2, WC_BUTTONW, kButton, 10, 150, 50, 14, {u"キャンセル", u"Cancel"}},
    }};

const DialogTemplate kDownload{"download",
                               DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               0,
                               0,
                               260,
                               82,
                               {u"更新プログラムをダウンロードしています...", u"Downloading the update..."},
                               {
                                   {1301, WC_STATICW, kVisible | SS_CENTER, 10, 8, 240, 24, {}},
                                   {1302, PROGRESS_CLASSW, kVisible, 10, 38, 240, 12, {}},
                                   {2, WC_BUTTONW, kButton, 100, 58, 60, 16, {u"キャンセル", u"Cancel"}},
                               }};

const DialogTemplate kScreenshotPost{
    "screenshotpost",
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    320,
    200,
    {u"スクリーンショットの投稿", u"Post a screenshot"},
    {
        {1303, WC_STATICW, kLabel, 7, 7, 306, 126, {}},
        {1304, WC_STATICW, kLabel, 7, 141, 40, 10, {u"タイトル", u"Title"}},
        {1305, WC_EDITW, kVisible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 138, 263, 14, {}},
        {1306,
         WC_BUTTONW,
         kVisible | WS_TABSTOP | BS_AUTOCHECKBOX,
         7,
         158,
         306,
         12,
         {u"ネタバレ扱いにする（サムネイルに表示されません）",
          u"Mark as a spoiler (not shown in thumbnails)"}},
        {1433, WC_BUTTONW, kDefault, 179, 178, 64, 16, {u"送信する", u"Send"}},
        {2, WC_BUTTONW, kButton, 249, 178, 64, 16, {u"キャンセル", u"Cancel"}},
    }};

const DialogTemplate kLauncher{
    "launcher",
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
    0,
    0,
    382,
    262,
    {u"ランチャー", u"Launcher"},
    {
        {1, WC_BUTTONW, WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_DEFPUSHBUTTON, 262, 240, 112, 16, {}},
        {1270, WC_TABCONTROLW, kVisible | WS_TABSTOP, 7, 7, 368, 228, {u"Tab1", u"Tab1"}},
        {41028,
         WC_LINK,
         kVisible | WS_TABSTOP,
         104,
         244,
         100,
         10,
         {u"<a>マニュアルの表示</a>", u"<a>Display the manual</a>"}},
        {1271,
         WC_BUTTONW,
         WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON,
         7,
         240,
         90,
         16,
         {u"キーカスタマイズ", u"Key Customize"}},
    }};

// The notice page: a short text and the button that opens the page in the player's browser (there is no
// browser inside the program).
const DialogTemplate kInformation{
    "information",
    WS_CHILD | WS_VISIBLE,
    1,
    12,
    366,
    214,
    {},
    {
        {1298,
         WC_STATICW,
         kLabel | SS_CENTER,
         20,
         70,
         326,
         30,
         {u"最新のお知らせは、Webブラウザで表示されます。",
          u"The latest news of the game opens in your web browser."}},
        {1299, WC_BUTTONW, kButton, 123, 110, 120, 18, {u"お知らせを開く(&O)", u"&Open the news"}},
    }};

constexpr DWORD kBox = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

const DialogTemplate kSettings{
    "settings",
    WS_CHILD | WS_VISIBLE,
    1,
    12,
    366,
    214,
    {},
    {
        {-1, WC_BUTTONW, WS_VISIBLE | BS_GROUPBOX, 4, 2, 358, 56, {u"画面", u"Screen"}},
        {1272, WC_BUTTONW, kBox, 10, 12, 130, 10, {u"フルスクリーンで表示(&F)", u"&Full screen"}},
        {1273, WC_BUTTONW, kBox, 150, 12, 120, 10, {u"フルカラーで表示(&C)", u"Full &colour"}},
        {-1, WC_STATICW, kLabel, 10, 26, 50, 10, {u"解像度(&R)", u"&Resolution"}},
        {1274, WC_COMBOBOXW, kList, 60, 24, 150, 120, {}},
        {1275, WC_BUTTONW, kButton, 216, 23, 140, 14, {u"解像度を戻す", u"Default resolution"}},
        {1276,
         WC_BUTTONW,
         WS_VISIBLE | WS_TABSTOP | BS_SPLITBUTTON,
         10,
         40,
         200,
         14,
         {u"最高品質の解像度に設定する", u"Highest-quality resolution"}},
        {1277, WC_BUTTONW, kButton, 216, 40, 140, 14, {u"標準的な設定にする", u"Standard settings"}},
        {-1, WC_BUTTONW, WS_VISIBLE | BS_GROUPBOX, 4, 58, 180, 92, {u"描画", u"Drawing"}},
        {1278, WC_BUTTONW, kBox, 10, 67, 170, 10, {u"垂直同期を行う(&V)", u"&Vertical sync"}},
        {1280,
         WC_BUTTONW,
         kBox,
         10,
         78,
         170,
         10,
         {u"ハードウェアカーソルを使用する(&H)", u"&Hardware cursor"}},
        {1279, WC_BUTTONW, kBox, 10, 90, 170, 10, {u"シェーダを使用する(&S)", u"Use &shaders"}},
        {1281, WC_BUTTONW, kBox, 10, 102, 170, 10, {u"ミップマップを使用する(&M)", u"Use &mipmaps"}},
        {1284,
         WC_BUTTONW,
         kBox,
         10,
         114,
         170,
         10,
         {u"マウスホイールを使用する(&W)", u"Use the mouse &wheel"}},
        {1282,
         WC_BUTTONW,
         kBox,
         10,
         126,
         170,
         10,
         {u"DWMコンポジションを無効にする(&D)", u"&Disable desktop composition"}},
        {1296, WC_BUTTONW, kBox, 10, 138, 170, 10, {u"D3D9On12を優先する(&T)", u"Prefer D3D9On12"}},
        {1285, WC_BUTTONW, kBox, 10, 126, 170, 10, {u"ムービーを再生しない(&O)", u"D&o not play movies"}},
        {1286,
         WC_BUTTONW,
         kBox,
         10,
         138,
         170,
         10,
         {u"ムービーを新しい方式で再生する(&E)", u"Play movies the n&ew way"}},
        {-1, WC_BUTTONW, WS_VISIBLE | BS_GROUPBOX, 188, 58, 174, 92, {u"ネットワーク", u"Network"}},
        {1287,
         WC_BUTTONW,
         kBox,
         194,
         67,
         164,
         10,
         {u"インターネットに接続する(&N)", u"Connect to the i&nternet"}},
        {1288,
         WC_BUTTONW,
         kBox,
         194,
         78,
         164,
         10,
         {u"起動時にアップデートをチェックする(&U)", u"Check for &updates at start"}},
        {1289, WC_STATICW, kLabel, 194, 94, 50, 10, {u"ユーザー名", u"User name"}},
        {1290, WC_EDITW, kVisible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 246, 92, 110, 12, {}},
        {1291, WC_STATICW, kLabel, 194, 110, 50, 10, {u"パスワード", u"Password"}},
        {1292,
         WC_EDITW,
         kVisible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD,
         246,
         108,
         110,
         12,
         {}},
        {1293, WC_BUTTONW, kButton, 194, 126, 50, 14, {u"クリア", u"Clear"}},
        {1294, WC_BUTTONW, kButton, 250, 126, 106, 14, {u"接続テスト", u"Connection test"}},
        {-1, WC_BUTTONW, WS_VISIBLE | BS_GROUPBOX, 4, 152, 358, 34, {u"ゲームパッド", u"Game pad"}},
        {1283, WC_BUTTONW, kBox, 10, 162, 120, 10, {u"ゲームパッドを使用する(&P)", u"Use a game &pad"}},
        {1349, WC_COMBOBOXW, kList, 132, 160, 60, 80, {}},
        {1343, WC_COMBOBOXW, kList, 196, 160, 160, 80, {}},
        {1439, WC_BUTTONW, kButton, 4, 192, 110, 16, {u"言語を変更する(&L)", u"Change the &language"}},
        {1295, WC_BUTTONW, kButton, 232, 192, 130, 16, {u"このページを初期設定に戻す", u"Reset this page"}},
    }};

} // namespace

void RegisterLauncherTemplates() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterDialogTemplate(&kLanguage, kLanguageDialog);
    RegisterDialogTemplate(&kSafety, kSafetyDialog);
    RegisterDialogTemplate(&kVersion, kVersionDialog);
    RegisterDialogTemplate(&kModeFailed, kModeFailedDialog);
    RegisterDialogTemplate(&kDirectX, kDirectXDialog);
    RegisterDialogTemplate(&kDownload, kDownloadDialog);
    RegisterDialogTemplate(&kScreenshotPost, kScreenshotPostDialog);
    RegisterDialogTemplate(&kLauncher, kLauncherDialog);
    RegisterDialogTemplate(&kInformation, kInformationPage);
    RegisterDialogTemplate(&kSettings, kSettingsPage);
}

WORD CurrentTemplate(const TemplateIds& ids) {
    int index = INTERNATIONAL::LocalizeInfoEx::instance().ui_kind;
    return ids[std::clamp(index, 0, 3)];
}

const char16_t* CurrentTemplateName(const TemplateIds& ids) {
    return MAKEINTRESOURCEW(CurrentTemplate(ids));
}

} // namespace launcher
