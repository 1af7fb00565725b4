#include "app/MainMenu.h"

#include "app/CommandIds.h"
#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/VersionBlock.h"
#include "qlib/log.h"

#include <string>
#include <vector>

namespace {

HMENU g_mainMenu = nullptr;
HMENU g_fullScreenRoot = nullptr; // the pop-up "Menu"
HMENU g_fullScreenMenu = nullptr; // its first sub-menu

constexpr int kLoadSlots = 10;
constexpr int kSaveSlots = 10;

// Item texts by interface family: English, Japanese, Simplified Chinese, Traditional Chinese.
struct Texts {
    const char16_t* t[4];
};

enum TextId {
    T_FILE,
    T_LOAD,
    T_SAVE,
    T_SLOT,
    T_QUICK_LOAD,
    T_QUICK_SAVE,
    T_TITLE,
    T_RESTART,
    T_EXIT,
    T_VIEW,
    T_FULL_SCREEN,
    T_FRAME_RATE,
    T_SCREENSHOT,
    T_SCREENSHOT_POST,
    T_CAPTURE_FORMAT,
    T_SS_FOLDER,
    T_DISGUISE,
    T_GAME,
    T_FAST_FORWARD,
    T_AUTO,
    T_BACKLOG,
    T_SYSTEM_MENU,
    T_SETTINGS,
    T_SETTINGS_ALL,
    T_PAGE_SYSTEM,
    T_PAGE_SOUND,
    T_PAGE_MESSAGE,
    T_PAGE_OTHER,
    T_PAGE_VOICE,
    T_HELP,
    T_HOME,
    T_PRODUCT,
    T_STORE,
    T_MAIL,
    T_VERSION,
    T_APPEND,
    T_MANUAL,
    T_UPDATES,
    T_COMMUNITY,
    T_COUNT
};

const Texts kTexts[T_COUNT] = {
    {{u"&File", u"ファイル(&F)", u"文件(&F)", u"檔案(&F)"}},
    {{u"&Load", u"ロード(&L)", u"读取(&L)", u"讀取(&L)"}},
    {{u"&Save", u"セーブ(&S)", u"保存(&S)", u"儲存(&S)"}},
    {{u"Slot %d", u"スロット %d", u"存档 %d", u"存檔 %d"}},
    {{u"&Quick load", u"クイックロード(&Q)", u"快速读取(&Q)", u"快速讀取(&Q)"}},
    {{u"Quick sa&ve", u"クイックセーブ(&V)", u"快速保存(&V)", u"快速儲存(&V)"}},
    {{u"Return to &title", u"タイトルに戻る(&T)", u"返回标题(&T)", u"返回標題(&T)"}},
    {{u"&Restart", u"再起動(&R)", u"重新启动(&R)", u"重新啟動(&R)"}},
    {{u"E&xit\tAlt+F4", u"終了(&X)\tAlt+F4", u"退出(&X)\tAlt+F4", u"結束(&X)\tAlt+F4"}},
    {{u"&View", u"表示(&V)", u"显示(&V)", u"顯示(&V)"}},
    {{u"Full screen\tAlt+Enter", u"フルスクリーンにする\tAlt+Enter", u"全屏\tAlt+Enter",
      u"全螢幕\tAlt+Enter"}},
    {{u"&Frame rate\tShift+I", u"フレームレート(&F)\tShift+I", u"帧率(&F)\tShift+I", u"影格率(&F)\tShift+I"}},
    {{u"&Screenshot\tF12", u"スクリーンショット(&S)\tF12", u"截图(&S)\tF12", u"截圖(&S)\tF12"}},
    {{u"Screenshot and &post\tCtrl+F12", u"スクリーンショットを投稿(&P)\tCtrl+F12",
      u"截图并投稿(&P)\tCtrl+F12", u"截圖並投稿(&P)\tCtrl+F12"}},
    {{u"Capture &format", u"保存形式(&M)", u"保存格式(&M)", u"儲存格式(&M)"}},
    {{u"Open screenshot f&older", u"スクリーンショットのフォルダを開く(&O)", u"打开截图文件夹(&O)",
      u"開啟截圖資料夾(&O)"}},
    {{u"&Disguise\tF1", u"偽装(&D)\tF1", u"伪装(&D)\tF1", u"偽裝(&D)\tF1"}},
    {{u"&Game", u"ゲーム(&G)", u"游戏(&G)", u"遊戲(&G)"}},
    {{u"&Fast-forward\tF3", u"早送り(&F)\tF3", u"快进(&F)\tF3", u"快轉(&F)\tF3"}},
    {{u"&Auto mode\tF4", u"オートモード(&A)\tF4", u"自动模式(&A)\tF4", u"自動模式(&A)\tF4"}},
    {{u"&Backlog\tF5", u"バックログ(&B)\tF5", u"回顾(&B)\tF5", u"回顧(&B)\tF5"}},
    {{u"&System menu\tF6", u"システムメニュー(&S)\tF6", u"系统菜单(&S)\tF6", u"系統選單(&S)\tF6"}},
    {{u"&Settings", u"設定(&S)", u"设置(&S)", u"設定(&S)"}},
    {{u"&Settings...", u"設定(&S)...", u"设置(&S)...", u"設定(&S)..."}},
    {{u"S&ystem\tF7", u"動作環境(&E)\tF7", u"运行环境(&E)\tF7", u"執行環境(&E)\tF7"}},
    {{u"&Sound\tF8", u"サウンド(&S)\tF8", u"声音(&S)\tF8", u"聲音(&S)\tF8"}},
    {{u"&Message\tF9", u"メッセージ(&M)\tF9", u"消息(&M)\tF9", u"訊息(&M)\tF9"}},
    {{u"&Other\tF10", u"その他(&O)\tF10", u"其他(&O)\tF10", u"其他(&O)\tF10"}},
    {{u"&Voice\tF11", u"ボイス(&V)\tF11", u"语音(&V)\tF11", u"語音(&V)\tF11"}},
    {{u"&Help", u"ヘルプ(&H)", u"帮助(&H)", u"說明(&H)"}},
    {{u"%s home page%s", u"%sへ移動%s", u"%s主页%s", u"%s首頁%s"}},
    {{u"%s page%s", u"%sのページへ移動%s", u"%s页面%s", u"%s頁面%s"}},
    {{u"Store page", u"ストアページ", u"商店页面", u"商店頁面"}},
    {{u"Support &mail", u"サポートメール(&M)", u"支持邮件(&M)", u"支援郵件(&M)"}},
    {{u"&Version", u"バージョン情報(&A)", u"版本信息(&A)", u"版本資訊(&A)"}},
    {{u"Append page", u"追加ページ", u"追加页面", u"追加頁面"}},
    {{u"Manual", u"マニュアル", u"手册", u"手冊"}},
    {{u"Updates", u"アップデート", u"更新", u"更新"}},
    {{u"Community", u"コミュニティ", u"社区", u"社群"}},
};

const char16_t* T(int family, TextId id) {
    return kTexts[id].t[family];
}

void Item(HMENU m, UINT id, const char16_t* text) {
    AppendMenuW(m, MF_STRING, id, text);
}

void Separator(HMENU m) {
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
}

HMENU Popup(HMENU parent, const char16_t* text) {
    HMENU sub = CreatePopupMenu();
    AppendMenuW(parent, MF_POPUP, (UINT_PTR)sub, text);
    return sub;
}

HMENU BuildMainMenu(int family) {
    HMENU bar = CreateMenu();
    HMENU file = Popup(bar, T(family, T_FILE));
    HMENU load = Popup(file, T(family, T_LOAD));
    for (int i = 0; i < kLoadSlots; ++i)
        Item(load, CMD_LOAD_SLOT_FIRST + (UINT)i,
             INTERNATIONAL::format_local(T(family, T_SLOT), {int64_t{i + 1}}).c_str());
    HMENU save = Popup(file, T(family, T_SAVE));
    for (int i = 0; i < kSaveSlots; ++i)
        Item(save, CMD_SAVE_SLOT_FIRST + (UINT)i,
             INTERNATIONAL::format_local(T(family, T_SLOT), {int64_t{i + 1}}).c_str());
    Separator(file);
    Item(file, CMD_QUICK_LOAD, T(family, T_QUICK_LOAD));
    Item(file, CMD_QUICK_SAVE, T(family, T_QUICK_SAVE));
    Separator(file);
    Item(file, CMD_RETURN_TO_TITLE, T(family, T_TITLE));
    Item(file, CMD_RESTART, T(family, T_RESTART));
    Separator(file);
    Item(file, CMD_EXIT, T(family, T_EXIT));

    HMENU view = Popup(bar, T(family, T_VIEW));
    Item(view, CMD_DISPLAY_MODE, T(family, T_FULL_SCREEN));
    Item(view, CMD_FRAME_RATE, T(family, T_FRAME_RATE));
    Separator(view);
    Item(view, CMD_SCREENSHOT, T(family, T_SCREENSHOT));
    Item(view, CMD_SCREENSHOT_POST, T(family, T_SCREENSHOT_POST));
    HMENU format = Popup(view, T(family, T_CAPTURE_FORMAT));
    Item(format, CMD_CAPTURE_JPEG, u"JPEG");
    Item(format, CMD_CAPTURE_PNG, u"PNG");
    Item(format, CMD_CAPTURE_BMP, u"BMP");
    Item(view, CMD_SCREENSHOT_FOLDER, T(family, T_SS_FOLDER));
    Separator(view);
    Item(view, CMD_DISGUISE, T(family, T_DISGUISE));

    HMENU game = Popup(bar, T(family, T_GAME));
    Item(game, CMD_FAST_FORWARD, T(family, T_FAST_FORWARD));
    Item(game, CMD_AUTO_MODE, T(family, T_AUTO));
    Item(game, CMD_BACKLOG, T(family, T_BACKLOG));
    Item(game, CMD_SYSTEM_MENU, T(family, T_SYSTEM_MENU));

    HMENU settings = Popup(bar, T(family, T_SETTINGS));
    Item(settings, CMD_SETTINGS, T(family, T_SETTINGS_ALL));
    Separator(settings);
    // Each page's item names the page its key opens, in the sheet's tab order.
    Item(settings, CMD_SETTINGS_SOUND, T(family, T_PAGE_SOUND));
    Item(settings, CMD_SETTINGS_MESSAGE, T(family, T_PAGE_MESSAGE));
    Item(settings, CMD_SETTINGS_VOICE, T(family, T_PAGE_VOICE));
    Item(settings, CMD_SETTINGS_OTHER, T(family, T_PAGE_OTHER));
    Item(settings, CMD_SETTINGS_SYSTEM, T(family, T_PAGE_SYSTEM));

    HMENU help = Popup(bar, T(family, T_HELP));
    Item(help, CMD_HOME_PAGE, T(family, T_HOME));
    Item(help, CMD_PRODUCT_PAGE, T(family, T_PRODUCT));
    Item(help, CMD_APPEND, T(family, T_APPEND));
    Item(help, CMD_MANUAL, T(family, T_MANUAL));
    // The game is sold in one store: the further store commands open the same page and stay off the menu.
    Item(help, CMD_STORE_PAGE, T(family, T_STORE));
    Item(help, CMD_UPDATES, T(family, T_UPDATES));
    Item(help, CMD_COMMUNITY, T(family, T_COMMUNITY));
    Separator(help);
    Item(help, CMD_SUPPORT_MAIL, T(family, T_MAIL));
    Item(help, CMD_VERSION, T(family, T_VERSION));
    return bar;
}

// A "system" text, or the default the menu falls back to when the language data has none.
std::u16string SystemText(uint32_t id, const char16_t* fallback) {
    const char16_t* text = INTERNATIONAL::system_text.get(id);
    return text && *text ? std::u16string(text) : std::u16string(fallback);
}

int CurrentFamily() {
    int family = INTERNATIONAL::LocalizeInfoEx::instance().ui_kind;
    return family >= 0 && family < 4 ? family : 0;
}

void SetItemText(HMENU menu, UINT id, const std::u16string& text) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    std::u16string copy = text;
    info.dwTypeData = copy.data();
    SetMenuItemInfoW(menu, id, FALSE, &info);
}

// The sub-menu item (its parent and position) that holds the command, searched through the whole menu.
bool FindSubMenuHolding(HMENU menu, UINT id, HMENU* parent, int* position, int depth = 0) {
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n && depth < 8; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (!sub)
            continue;
        for (int j = 0; j < GetMenuItemCount(sub); ++j) {
            if (GetMenuItemID(sub, j) == id) {
                *parent = menu;
                *position = i;
                return true;
            }
        }
        if (FindSubMenuHolding(sub, id, parent, position, depth + 1))
            return true;
    }
    return false;
}

void Enable(HMENU whole, UINT id, bool enable) {
    UINT flags = enable ? MF_ENABLED : (MF_GRAYED | MF_DISABLED);
    if (id == kLoadSubMenuItem || id == kSaveSubMenuItem) {
        HMENU parent = nullptr;
        int position = 0;
        if (FindSubMenuHolding(whole, id == kLoadSubMenuItem ? CMD_LOAD_SLOT_FIRST : CMD_SAVE_SLOT_FIRST,
                               &parent, &position))
            EnableMenuItem(parent, (UINT)position, MF_BYPOSITION | flags);
        return;
    }
    EnableMenuItem(whole, id, MF_BYCOMMAND | flags);
}

} // namespace

void RegisterMainMenuResources() {
    for (int family = 0; family < 4; ++family)
        RegisterMenuResource(kMainMenuResources[family], [family] { return BuildMainMenu(family); });
}

void FixUpMenu(HMENU menu) {
    if (!menu)
        return;
    for (UINT id : {CMD_UPDATES, CMD_MANUAL, CMD_COMMUNITY, CMD_APPEND})
        DeleteMenu(menu, id, MF_BYCOMMAND);
    SetItemText(menu, CMD_HOME_PAGE,
                INTERNATIONAL::format_local(
                    SystemText(INTERNATIONAL::SYSTEM_ITEM_COMPANY_PAGE, u"%sへ移動%s"),
                    {std::u16string_view(GetCompanyName().c_str()), std::u16string_view(u"(&O)")}));
    SetItemText(menu, CMD_PRODUCT_PAGE,
                INTERNATIONAL::format_local(
                    SystemText(INTERNATIONAL::SYSTEM_ITEM_PRODUCT_PAGE, u"%sのページへ移動%s"),
                    {std::u16string_view(GetProductName().c_str()), std::u16string_view(u"(&P)")}));
}

HMENU LoadMainMenu(int family) {
    if (family < 0 || family > 3)
        family = 0;
    RegisterMainMenuResources();
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCEA(kMainMenuResources[family]));
    if (!menu) {
        quillon::log_print("main menu %u is missing", kMainMenuResources[family]);
        return nullptr;
    }
    FixUpMenu(menu);
    return menu;
}

HMENU MainMenu() {
    if (!g_mainMenu)
        g_mainMenu = LoadMainMenu(CurrentFamily());
    return g_mainMenu;
}

void EnsureFullScreenMenu() {
    if (g_fullScreenRoot)
        return;
    HMENU copy = LoadMainMenu(CurrentFamily());
    if (!copy)
        return;
    // The bar's pop-ups become the sub-menus of one context menu.
    HMENU context = CreatePopupMenu();
    while (GetMenuItemCount(copy) > 0) {
        MenuItemView v;
        GetMenuItemView(copy, 0, &v);
        RemoveMenu(copy, 0, MF_BYPOSITION);
        AppendMenuW(context, v.subMenu ? MF_POPUP : MF_STRING, v.subMenu ? (UINT_PTR)v.subMenu : v.id,
                    v.text.c_str());
    }
    DestroyMenu(copy);
    Separator(context);
    Item(context, CMD_MENU_BACK,
         INTERNATIONAL::format_local(
             u"%s(&R)", {std::u16string_view(SystemText(INTERNATIONAL::SYSTEM_ITEM_BACK, u"もどる"))})
             .c_str());
    g_fullScreenRoot = CreatePopupMenu();
    AppendMenuW(g_fullScreenRoot, MF_POPUP, (UINT_PTR)context, u"Menu");
    g_fullScreenMenu = context;
}

HMENU FullScreenMenu() {
    return g_fullScreenMenu;
}

void ReleaseMainMenus() {
    DestroyMenu(g_mainMenu);
    DestroyMenu(g_fullScreenRoot);
    g_mainMenu = g_fullScreenRoot = g_fullScreenMenu = nullptr;
}

MenuStateResult ComputeMenuState(const MenuStateInput& in) {
    MenuStateResult r;
    r.fullScreenText = INTERNATIONAL::format_local(
        u"%s\tAlt+Enter",
        {std::u16string_view(
            in.windowed ? SystemText(INTERNATIONAL::SYSTEM_ITEM_FULL_SCREEN, u"フルスクリーンにする")
                        : SystemText(INTERNATIONAL::SYSTEM_ITEM_WINDOW_MODE, u"ウィンドウ表示にする"))});
    r.checked[CMD_FAST_FORWARD] = in.fastForwardOn;
    r.checked[CMD_AUTO_MODE] = in.autoModeOn;
    r.checked[CMD_DISGUISE] = in.disguiseActive;
    r.checked[CMD_CAPTURE_JPEG] = in.captureFormat == 1;
    r.checked[CMD_CAPTURE_PNG] = in.captureFormat == 3;
    r.checked[CMD_CAPTURE_BMP] = in.captureFormat == 0;
    if (in.disguiseActive) {
        r.enableAllFirst = false;
        r.enabled[CMD_EXIT] = r.enabled[CMD_DISGUISE] = r.enabled[CMD_DISGUISE_OFF] = true;
        return r;
    }
    bool free = in.saveLoadFree;
    bool load = free && in.loadAllowed && !in.systemMenuOpen;
    bool save = free && in.saveAllowed && !in.systemMenuOpen;
    r.enabled[kLoadSubMenuItem] = load;
    r.enabled[CMD_QUICK_LOAD] = load && in.quickSaveExists;
    r.enabled[kSaveSubMenuItem] = save;
    r.enabled[CMD_QUICK_SAVE] = save;
    r.enabled[CMD_RETURN_TO_TITLE] = free && in.returnToTitleAllowed;
    r.enabled[CMD_EXIT] = free && !in.quitConfirmationOpen;

    bool scenarioFree = in.scriptOnTop && !in.systemMenuOpen;
    r.enabled[CMD_BACKLOG] = scenarioFree && !in.backlogBlocked && in.backlogCount > 0;
    r.enabled[CMD_SYSTEM_MENU] = in.canOpenSystemMenu;
    r.enabled[CMD_SETTINGS] = in.saveLoadFree;
    bool modes = scenarioFree && in.scenarioAllowsModes && in.menusAllHidden;
    r.enabled[CMD_AUTO_MODE] = in.autoModeOn || modes;
    r.enabled[CMD_FAST_FORWARD] = in.fastForwardOn || modes;
    r.enabled[CMD_DISGUISE] = in.canToggleDisguise;
    r.enabled[CMD_DISPLAY_MODE] = in.windowed;
    r.enabled[CMD_SCREENSHOT_POST] = in.postingReady;
    return r;
}

void ApplyMenuState(HMENU whole, HMENU popup, const MenuStateResult& result) {
    if (!whole)
        return;
    SetItemText(whole, CMD_DISPLAY_MODE, result.fullScreenText);
    for (const auto& [id, on] : result.checked)
        CheckMenuItem(whole, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    if (popup) {
        UINT flags = result.enableAllFirst ? MF_ENABLED : (MF_GRAYED | MF_DISABLED);
        for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i)
            EnableMenuItem(popup, (UINT)i, MF_BYPOSITION | flags);
    }
    for (const auto& [id, on] : result.enabled)
        Enable(whole, id, on);
}
