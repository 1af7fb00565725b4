// Text groups of "local.json": lazy decoding, fall-back to the built-in lists, and the key-name tables.
#include "qlib/LocalText.h"

#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/HResult.h"
#include "qlib/Json.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/PackArchive.h"
#include "qlib/log.h"

#include "platform/win32/codepage.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/memory.h"
#include "platform/win32/printf.h"
#include "platform/win32/wstring.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <array>
#include <atomic>
#include <algorithm>

namespace INTERNATIONAL {

namespace {

const WCHAR k_empty[1] = {0};

constexpr HRESULT k_empty_array = (HRESULT)0x8000000B;

std::u16string widen_ascii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// UTF-8 to UTF-16; ill-formed input is an error with the conversion's code, never replaced.
HRESULT utf8_to_text(const std::string& utf8, std::u16string* out) {
    out->clear();
    if (utf8.empty())
        return S_OK;
    if (utf8.size() > INT_MAX)
        return E_OUTOFMEMORY;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(), nullptr, 0);
    if (n <= 0)
        return HRESULT_FROM_WIN32(GetLastError());
    out->resize((size_t)n);
    n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(), out->data(), n);
    if (n <= 0) {
        out->clear();
        return HRESULT_FROM_WIN32(GetLastError());
    }
    out->resize((size_t)n);
    return S_OK;
}

HRESULT decode_scalar(const picojson::value& v, std::u16string* text) {
    if (v.is<picojson::null>())
        return 1;
    if (v.is<std::string>())
        return utf8_to_text(v.get<std::string>(), text);
    if (v.is<bool>()) {
        *text = v.get<bool>() ? u"true" : u"false";
        return S_OK;
    }
    if (v.is<int64_t>()) {
        *text = widen_ascii(std::to_string(v.get<int64_t>()));
        return S_OK;
    }
    if (v.is<double>()) {
        // A wide stream's default: six significant digits.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", v.get<double>());
        *text = widen_ascii(buf);
        return S_OK;
    }
    if (v.is<picojson::object>() || v.is<picojson::array>())
        return utf8_to_text(v.serialize(), text);
    return E_NOINTERFACE;
}

} // namespace

HRESULT decode_text_element(const picojson::value& element, std::u16string* text) {
    text->clear();
    HRESULT status;
    try {
        if (element.is<picojson::array>()) {
            const picojson::array& a = element.get<picojson::array>();
            status = a.empty() ? k_empty_array : decode_scalar(a[0], text);
        } else {
            status = decode_scalar(element, text);
        }
    } catch (...) {
        status = HResultFromException();
    }
    if (status < 0)
        text->clear();
    return status;
}

// ---- the parsed file --------------------------------------------------------------------------------------

LocalJson::LocalJson(reader_t reader, ready_t archives_ready)
    : reader_(std::move(reader)), ready_(std::move(archives_ready)) {}

const picojson::object* LocalJson::root() {
    std::call_once(once_, [this] {
        std::string bytes;
        std::string error;
        bool read = false;
        try {
            read = reader_ && reader_(&bytes);
        } catch (...) {
            read = false;
        }
        if (!read) {
            error = "Could not load file.";
        } else {
            quillon::ParseJson(bytes, value_, &error);
        }
        // The buffer goes; the parsed value stays for the run.
        std::string().swap(bytes);
        if (!error.empty()) {
            quillon::log_print_u8("Error: %s: %s", "local.json", error.c_str());
            value_ = picojson::value();
            return;
        }
        if (!value_.is<picojson::object>()) {
            quillon::log_print("Error: %s: Root was not a JSON object.", "local.json");
            value_ = picojson::value();
            return;
        }
        valid_ = true;
    });
    return valid_ ? &value_.get<picojson::object>() : nullptr;
}

// ---- groups ----------------------------------------------------------------------------------------------

LocalTextGroup::LocalTextGroup(const char* name, LocalJson* source) : name_(name), source_(source) {}

int32_t LocalTextGroup::state() const {
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
}

void LocalTextGroup::load() {
    if (state() != GROUP_NOT_LOADED)
        return;
    LocalJson& json = source_ ? *source_ : LocalJson::program();
    if (!json.archives_ready())
        return;
    std::function<void()> commit;
    if (const picojson::object* root = json.root()) {
        auto it = root->find(name_);
        if (it != root->end())
            commit = prepare(it->second);
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (commit && state_ == GROUP_NOT_LOADED) {
        commit();
        state_ = GROUP_LOADED;
    }
    if (state_ == GROUP_NOT_LOADED)
        state_ = GROUP_UNAVAILABLE;
}

void LocalTextGroup::forget_for_testing() {
    std::lock_guard<std::mutex> hold(lock_);
    set_aside();
    state_ = GROUP_NOT_LOADED;
}

int8_t LocalTextGroup::entry_state(HRESULT decoded) {
    return decoded < 0 ? ENTRY_ERROR : (decoded == 1 ? ENTRY_NO_TEXT : ENTRY_TEXT);
}

// ---- indexed groups --------------------------------------------------------------------------------------

LocalText::LocalText(const char* name, LocalJson* source) : LocalTextGroup(name, source) {}

std::function<void()> LocalText::prepare(const picojson::value& member) {
    if (!member.is<picojson::array>())
        return {};
    const picojson::array* array = &member.get<picojson::array>();
    return [this, array] {
        entries_.assign(array->size(), entry{});
        array_ = array;
    };
}

void LocalText::set_aside() {
    new std::vector<entry>(std::move(entries_)); // kept: texts handed out point into it
    entries_.clear();
    array_ = nullptr;
}

const WCHAR* LocalText::find(uint32_t id, bool* missing) {
    bool dummy;
    bool& miss = missing ? *missing : dummy;
    miss = false;
    int8_t state;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (state_ != GROUP_LOADED || id >= entries_.size()) {
            miss = true;
            return nullptr;
        }
        state = entries_[id].state;
    }
    if (state == ENTRY_UNDECODED) {
        // Entries and the array never change once loaded, so decoding needs no lock.
        std::u16string text;
        HRESULT status = decode_text_element((*array_)[id], &text);
        if (status < 0)
            quillon::log_print("Error: '%s': %s: %u: Decode error. (0x%08x)", "local.json", name().c_str(),
                               id, (unsigned)status);
        std::lock_guard<std::mutex> hold(lock_);
        entry& e = entries_[id];
        if (e.state == ENTRY_UNDECODED) {
            e.text = std::move(text);
            e.state = entry_state(status);
        }
        state = e.state;
    }
    switch (state) {
    case ENTRY_TEXT: {
        std::lock_guard<std::mutex> hold(lock_);
        return entries_[id].text.c_str();
    }
    case ENTRY_NO_TEXT:
        return nullptr;
    default:
        miss = true;
        return nullptr;
    }
}

const WCHAR* LocalText::get(const default_list& defaults, uint32_t id) {
    if (state() == GROUP_NOT_LOADED)
        load();
    if (state() == GROUP_LOADED) {
        if (const WCHAR* text = find(id, nullptr))
            return text;
    }
    if (id < defaults.count && defaults.texts[id])
        return defaults.texts[id];
    return k_empty;
}

// ---- the keyed group -------------------------------------------------------------------------------------

namespace {

// A decimal 32-bit signed number filling the whole text.
bool parse_int32(const std::string& s, int32_t* value) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = (int32_t)v;
    return true;
}

std::string trim_blanks(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

} // namespace

LocalKeyText::LocalKeyText(const char* name, LocalJson* source) : LocalTextGroup(name, source) {}

void LocalKeyText::set_aside() {
    new std::unordered_map<uint32_t, entry>(std::move(decoded_)); // kept: texts handed out point into it
    decoded_.clear();
    raw_.clear();
}

std::function<void()> LocalKeyText::prepare(const picojson::value& json) {
    if (!json.is<picojson::object>())
        return {};
    std::unordered_map<uint32_t, raw_entry> raw;
    {
        std::unordered_map<std::string, uint32_t> names;
        for (const key_name* k = key_names; k->name; ++k)
            if (k->name[0])
                names.emplace(k->name, k->value);
        // Members come in ascending byte order of their names.
        for (const auto& [member, value] : json.get<picojson::object>()) {
            std::string trimmed = trim_blanks(member);
            if (trimmed.empty())
                continue;
            uint32_t key;
            int32_t number;
            if (auto n = names.find(trimmed); n != names.end()) {
                key = n->second;
            } else if (parse_int32(trimmed, &number)) {
                key = (uint32_t)number;
            } else {
                quillon::log_print_u8("Error: '%s': %s: %s: Unknown key.", "local.json", name().c_str(),
                                      member.c_str());
                continue;
            }
            auto [it, inserted] = raw.emplace(key, raw_entry{&value, member});
            if (!inserted)
                quillon::log_print_u8("Error: '%s': %s: %s: Key is duplicated. (before:%s)", "local.json",
                                      name().c_str(), member.c_str(), it->second.member.c_str());
        }
    }
    return [this, raw = std::move(raw)]() mutable { raw_ = std::move(raw); };
}

const WCHAR* LocalKeyText::find(uint32_t key, bool* missing) {
    bool dummy;
    bool& miss = missing ? *missing : dummy;
    miss = false;
    const raw_entry* raw = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (state_ != GROUP_LOADED) {
            miss = true;
            return nullptr;
        }
        if (auto it = decoded_.find(key); it != decoded_.end()) {
            if (it->second.state == ENTRY_TEXT)
                return it->second.text.c_str();
            miss = it->second.state != ENTRY_NO_TEXT || it->second.absent;
            return nullptr;
        }
        if (auto it = raw_.find(key); it != raw_.end())
            raw = &it->second;
    }
    entry decoded;
    if (!raw) {
        // A key the file does not name has no text; the caller goes on to its defaults.
        decoded.state = ENTRY_NO_TEXT;
        decoded.absent = true;
    } else {
        HRESULT status = decode_text_element(*raw->value, &decoded.text);
        if (status < 0)
            quillon::log_print_u8("Error: '%s': %s: %s: Decode error. (0x%08x)", "local.json", name().c_str(),
                                  raw->member.c_str(), (unsigned)status);
        decoded.state = entry_state(status);
    }
    std::lock_guard<std::mutex> hold(lock_);
    // Nodes of the map never move, so the text stays where it is for the run.
    auto [it, inserted] = decoded_.emplace(key, std::move(decoded));
    if (it->second.state == ENTRY_TEXT)
        return it->second.text.c_str();
    miss = it->second.state != ENTRY_NO_TEXT || it->second.absent;
    return nullptr;
}

// ---- built-in key names ----------------------------------------------------------------------------------

KeyNameTable::KeyNameTable(const source_entry* source, uint32_t count) : source_(source), count_(count) {}

int32_t KeyNameTable::state() const {
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
}

const WCHAR* KeyNameTable::find(uint32_t key, bool* missing) {
    bool dummy;
    bool& miss = missing ? *missing : dummy;
    miss = false;
    if (state() == GROUP_NOT_LOADED) {
        try {
            std::unordered_map<uint32_t, const WCHAR*> map;
            for (uint32_t i = 0; i < count_; ++i)
                map.emplace(source_[i].key, source_[i].text);
            std::lock_guard<std::mutex> hold(lock_);
            if (state_ != GROUP_LOADED) {
                map_ = std::move(map);
                state_ = GROUP_LOADED;
            }
        } catch (...) {
            std::lock_guard<std::mutex> hold(lock_);
            if (state_ == GROUP_NOT_LOADED)
                state_ = GROUP_UNAVAILABLE;
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (state_ == GROUP_LOADED) {
        auto it = map_.find(key);
        if (it != map_.end() && it->second)
            return it->second;
    }
    miss = true;
    return nullptr;
}

// ---- built-in default lists -------------------------------------------------------------------------------

namespace {

// The interface texts of the first language; ids the program names keep their meaning, the rest are empty.
template <size_t N> constexpr std::array<const WCHAR*, N> empty_texts(bool final_null) {
    std::array<const WCHAR*, N> a{};
    for (auto& p : a)
        p = u"";
    if (final_null)
        a[N - 1] = nullptr;
    return a;
}

constexpr std::array<const WCHAR*, 25> make_app() {
    auto a = empty_texts<25>(false);
    a[APP_SORT_NEVER] = u"整頓しない";
    a[APP_SORT_NEVER + 1] = u"ダンジョンでは整頓しない";
    a[APP_SORT_NEVER + 2] = u"整頓できる";
    a[APP_SORT_NEVER + 3] = u"自動で整頓する";
    return a;
}

constexpr std::array<const WCHAR*, 25> k_app = make_app();

constexpr std::array<const WCHAR*, 251> make_system() {
    auto a = empty_texts<251>(true);
    a[SYSTEM_YES] = u"はい";
    a[SYSTEM_NO] = u"いいえ";
    a[SYSTEM_LINE_START_PROHIBITED] =
        u"、。，．・：；？！゛゜ヽヾゝゞ々ー）］｝」』〕〉》】’”ぁぃぅぇぉっゃゅょゎ"
        u"ァィゥェォッャュョヮヵヶ!),.:;?]}｡｣､･ｰﾞﾟ";
    a[SYSTEM_LINE_END_PROHIBITED] = u"（［｛「『〔〈《【‘“([{｢";
    a[SYSTEM_WHITE_SPACE] = u"\u3000 \t\r\n";
    a[SYSTEM_CHOICE_SPEAKER] = u"選択";
    a[SYSTEM_CHOICE_CANCELLED] = u"キャンセル";
    a[SYSTEM_TAB_NOTICE] = u"お知らせ";
    a[SYSTEM_TAB_SETTINGS] = u"環境設定";
    a[SYSTEM_TAB_SOUND] = u"サウンド";
    a[SYSTEM_TAB_MESSAGE] = u"メッセージ";
    a[SYSTEM_TAB_VOICE] = u"ボイス";
    a[SYSTEM_TAB_OTHER] = u"その他";
    a[SYSTEM_TAB_ENVIRONMENT] = u"動作環境";
    a[SYSTEM_HINT_MASTER_VOLUME] = u"全体の音量を調整します。";
    a[SYSTEM_HINT_MUSIC_VOLUME] = u"音楽の音量を調整します。";
    a[SYSTEM_HINT_SOUND_VOLUME] = u"効果音の音量を調整します。";
    a[SYSTEM_HINT_VOICE_VOLUME] = u"音声の音量を調整します。";
    a[SYSTEM_HINT_BACK_VOLUME] = u"バックボイスの音量を調整します。";
    a[SYSTEM_HINT_MASTER_MUTE] = u"音を鳴らさないようにします。";
    a[SYSTEM_HINT_MUSIC_MUTE] = u"音楽を鳴らさないようにします。";
    a[SYSTEM_HINT_SOUND_MUTE] = u"効果音を鳴らさないようにします。";
    a[SYSTEM_HINT_VOICE_MUTE] = u"音声を鳴らさないようにします。";
    a[SYSTEM_HINT_BACK_MUTE] = u"バックボイスを鳴らさないようにします。";
    a[SYSTEM_HINT_VOICE_BOOST] = u"音声の音量を増幅します。";
    a[SYSTEM_AUTO_SPEED_FORMAT] = u"速度(%s)";
    a[SYSTEM_SPEED_VERY_SLOW] = u"鈍速";
    a[SYSTEM_SPEED_SLOW] = u"低速";
    a[SYSTEM_SPEED_NORMAL] = u"普通";
    a[SYSTEM_SPEED_FAST] = u"高速";
    a[SYSTEM_SPEED_VERY_FAST] = u"超速";
    a[SYSTEM_MESSAGE_SAMPLE] = u"メッセージ表示のサンプルです。";
    a[SYSTEM_HINT_WINDOW_DENSITY] = u"メッセージウィンドウの背景の濃さを調整します。";
    a[SYSTEM_VOICE_UNKNOWN] = u"？？？";
    a[SYSTEM_HINT_VOICE_ROW] = u"%sの音声をON/OFFします。";
    a[SYSTEM_HINT_VOICE_ROW_VOLUME] = u"%sの音量を調整します。";
    a[SYSTEM_HINT_MALE_VOICES] = u"男性陣全ての音声をON/OFFします。";
    a[SYSTEM_HINT_FEMALE_VOICES] = u"女性陣全ての音声をON/OFFします。";
    a[SYSTEM_DISGUISE_NONE] = u"偽装しない";
    a[SYSTEM_DISGUISE_BLACK] = u"全面真っ黒にする";
    a[SYSTEM_DISGUISE_NOTEPAD] = u"メモ帳を装う";
    a[SYSTEM_DISGUISE_TRAY] = u"タスクトレイに格納";
    a[SYSTEM_FILTER_POINT] = u"なし";
    a[SYSTEM_FILTER_POINT + 1] = u"線形";
    a[SYSTEM_FILTER_POINT + 2] = u"異方性(x2)";
    a[SYSTEM_FILTER_POINT + 3] = u"異方性(x4)";
    a[SYSTEM_FILTER_POINT + 4] = u"異方性(x8)";
    a[SYSTEM_FILTER_POINT + 5] = u"異方性(x16)";
    a[SYSTEM_BALLOON_DELAY] = u"表示まで %d.%d秒";
    a[SYSTEM_CURSOR_SPEED_FORMAT] = u"速度(%s)";
    a[SYSTEM_CURSOR_SPEED_FORMAT + 1] = u"瞬時";
    a[SYSTEM_CURSOR_SPEED_FORMAT + 2] = u"高速";
    a[SYSTEM_CURSOR_SPEED_FORMAT + 3] = u"中速";
    a[SYSTEM_CURSOR_SPEED_FORMAT + 4] = u"低速";
    a[SYSTEM_HINT_DETAIL_VIEW] = u"動作環境の表示方法を変更します。";
    a[SYSTEM_HINT_COPY_ENVIRONMENT] = u"現在の動作環境などをクリップボードにコピーします。\r\nサポートメール"
                                      u"を送る際にCtrl+Vで貼り付けます。";
    a[SYSTEM_PAD_TOOL_FAILED] = u"キーカスタマイズを起動できませんでした。";
    a[SYSTEM_START_LOADING] = u"データを読み込んでいます...";
    a[SYSTEM_START_READY] = u"ゲームを開始します";
    a[SYSTEM_MODE_WIDER] = u"（標準より横に長い）";
    a[SYSTEM_MODE_TALLER] = u"（標準より縦に長い）";
    a[SYSTEM_QUALITY_HIGH] = u"高品質";
    a[SYSTEM_QUALITY_MIDDLE] = u"中品質";
    a[SYSTEM_QUALITY_LOW] = u"低品質";
    a[SYSTEM_SIZE_NORMAL] = u"通常サイズ";
    a[SYSTEM_SIZE_HALF] = u"1/2に縮小";
    a[SYSTEM_SIZE_QUARTER] = u"1/4に縮小";
    a[SYSTEM_MODE_NO_FULL_SCREEN] = u"（フルスクリーン不可）";
    a[SYSTEM_NO_RESOLUTION] = u"対応している解像度がありません。";
    a[SYSTEM_NO_RESOLUTION_WARNING] =
        u"対応している解像度がありません。\r\nこのままでは動作しないと思われます。\r\n\r\n"
        u"\u3000「フルスクリーンで表示」\r\n\u3000「D3D9On12を優先する」\r\n\r\n"
        u"等を変更してみてください。\r\n\r\n\r\nこのままゲームを起動しますか？";
    a[SYSTEM_HINT_FULL_SCREEN] = u"画面全体を使ってゲームをプレイします。";
    a[SYSTEM_HINT_FULL_COLOUR] = u"フルカラー（32bit）で表示します。";
    a[SYSTEM_HINT_RESOLUTION] =
        u"ゲーム画面の解像度を選びます。\r\n下の方ほど高品質ですが、速度が低下することがあります。";
    a[SYSTEM_HINT_DEPTH_FORMAT] = u"深度バッファの形式を選びます。";
    a[SYSTEM_HINT_FIELD_REDUCE] = u"フィールドのテクスチャを縮小して、メモリを節約します。";
    a[SYSTEM_HINT_CHAR_REDUCE] = u"キャラクターのテクスチャを縮小して、メモリを節約します。";
    a[SYSTEM_HINT_VSYNC] = u"画面の更新を垂直同期に合わせ、ちらつきを抑えます。";
    a[SYSTEM_HINT_HW_CURSOR] = u"マウスカーソルの描画をハードウェアで行います。";
    a[SYSTEM_HINT_DRAW_MODE] = u"描画の品質を選びます。";
    a[SYSTEM_HINT_BEST_MODE] = u"画面モードの各設定を現在のデスクトップと同じにします。\r\n液晶ディスプレイや"
                               u"高解像度でゲームを楽しみたい方向けですが、高速なビデオカードが必要です。";
    a[SYSTEM_HINT_RESTORE_RESOLUTION] = u"解像度を標準の大きさに戻します。";
    a[SYSTEM_HINT_SHADERS] = u"シェーダを使って描画します。";
    a[SYSTEM_HINT_PAD] = u"ゲームパッドで操作できるようにします。";
    a[SYSTEM_HINT_MOVIE_SKIP] = u"ムービーを再生せずに進めます。";
    a[SYSTEM_HINT_STANDARD] = u"画面モードを標準的な設定にします。";
    a[SYSTEM_HINT_WHEEL] = u"マウスホイールで操作できるようにします。";
    a[SYSTEM_HINT_NETWORK] = u"インターネットに接続してオンライン機能を使用します。";
    a[SYSTEM_HINT_AUTO_UPDATE] = u"起動時に新しいバージョンがあるかを確認します。";
    a[SYSTEM_HINT_USER_NAME] = u"ユーザー名を入力します。";
    a[SYSTEM_HINT_PASSWORD] = u"パスワードを入力します。";
    a[SYSTEM_HINT_CONNECTION_TEST] = u"入力したアカウントでログインできるかを試します。";
    a[SYSTEM_HINT_CLEAR_ACCOUNT] = u"保存されているアカウントを消去します。";
    a[SYSTEM_HINT_MOVIE_METHOD] = u"ムービーを新しい方式で再生します。";
    a[SYSTEM_HINT_MIPMAP] = u"ミップマップを使ってテクスチャをなめらかに表示します。";
    a[SYSTEM_HINT_COMPOSITION] = u"デスクトップのコンポジションを無効にします。";
    a[SYSTEM_HINT_9ON12] = u"Direct3D 9On12 を優先して使用します。";
    a[SYSTEM_HINT_PAD_CHOICE] = u"使用するゲームパッドを選びます。";
    a[SYSTEM_HINT_LANGUAGE] = u"表示する言語を変更します。";
    a[SYSTEM_RESET_PAGE] = u"このページの設定を全て初期設定に戻しますか？";
    a[SYSTEM_PAD_CONNECTED] = u"接続中";
    a[SYSTEM_PAD_PORT] = u"XInput: Port %d\u3000%s";
    a[SYSTEM_PAD_AUTOMATIC] = u"自動";
    a[SYSTEM_PAD_CHOOSE] = u"選ぶ";
    a[SYSTEM_PAD_PLEASE_CHOOSE] = u"選択してください";
    a[SYSTEM_BEST_MODE_ON] = u"#%d のディスプレイモニタで最高品質の解像度に設定する";
    a[SYSTEM_LANGUAGE_RESTART] = u"言語を変更するにはゲームを再起動してください";
    a[SYSTEM_LOGGING_IN] = u"ログイン中です…";
    a[SYSTEM_LOGIN_TEST] = u"ログインテスト";
    a[SYSTEM_CLEAR_ACCOUNT] = u"本当にクリアしても良いですか？";
    a[SYSTEM_LOGIN_SUCCEEDED] = u"ログインに成功しました";
    a[SYSTEM_VERSION_FORMAT] = u"%s Ver.%d.%02d%s%s%s";
    a[SYSTEM_BUTTON_OK] = u"ＯＫ";
    a[SYSTEM_SUPPORT_MAIL_BODY] = u"%0D%0ACtrlキーを押しながら、Vを押してください。%0D%0A"
                                  u"前回動作時のレポートが貼り付けられます。%0D%0A";
    a[SYSTEM_SUPPORT_MAIL_SUBJECT] = u":サポート依頼";
    a[SYSTEM_NETWORK_CONSENT] = u"起動時にインターネットで最新の情報を受け取ることが出来ます。\r\n"
                                u"インターネットに接続するように設定しますか？";
    a[SYSTEM_UPDATE_OFFER] = u"%s ver.%d.%02d%c が見つかりました。\nアップデートを行いますか？";
    a[SYSTEM_UPDATE_TURN_OFF] = u"環境設定でアップデートのチェックを行わないようにすることが出来ます。";
    a[SYSTEM_UPDATE_DOWNLOADING] = u"%s ver.%d.%02d%c をダウンロードしています...";
    a[SYSTEM_UPDATE_CANCEL] = u"アップデートを中断しますか？";
    a[SYSTEM_UPDATE_DOWNLOAD_ERROR] =
        u"%s のダウンロードでエラーが発生しました。\nアップデートを中断します。";
    a[SYSTEM_UPDATE_FILE_ERROR] = u"%s の作成に失敗しました。\nアップデートを中断します。";
    a[SYSTEM_UPDATE_PROGRESS] = u"%s をダウンロードしています(%s/%s)\n%d.%01d%% 完了しました。";
    a[SYSTEM_CONNECTION_FAILED] = u"サーバーとの接続に失敗しました。\nネットワーク接続に異常がなければ\n"
                                  u"しばらく間を空けてから試してみてください。";
    a[SYSTEM_POST_UPLOADING] = u"\nデータをアップロード中です...";
    a[SYSTEM_POST_NO_TITLE] = u"タイトルを入力してください。";
    a[SYSTEM_POST_CONFIRM] = u"この内容でアップロードしてもよろしいですか？";
    a[SYSTEM_POST_NO_SPOILER] = u"ネタバレ属性：なし";
    a[SYSTEM_POST_SPOILER] = u"ネタバレ属性：あり";
    a[SYSTEM_VERSION_LOGIN] = u"\r\n\u3000'%s' でログインしています。";
    a[SYSTEM_VERSION_CAPTION] = u"%sについて";
    a[SYSTEM_HINT_LANGUAGE_LIST] = u"表示する言語を指定します。";
    a[SYSTEM_HINT_LANGUAGE_CANCEL] = u"変更を取り消して、閉じます。";
    a[SYSTEM_HINT_LANGUAGE_NEXT] = u"選択した言語でプレイします。";
    a[SYSTEM_TITLE_ERROR] = u"Error";
    a[SYSTEM_TITLE_WARNING] = u"Warning";
    a[SYSTEM_TITLE_QUESTION] = u"Question";
    a[SYSTEM_DISGUISE_RESTORE] = u"戻しますか？";
    a[SYSTEM_DISGUISE_QUIT] = u"終了しますか？";
    a[SYSTEM_DISGUISE_NOTEPAD_TITLE] = u"無題 - メモ帳";
    a[SYSTEM_DISGUISE_NOTEPAD_NAME] = u"メモ帳";
    a[SYSTEM_TITLE_INFORMATION] = u"Information";
    a[SYSTEM_HALFWIDTH_ASCII] = u" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                u"abcdefghijklmnopqrstuvwxyz{|}~";
    a[SYSTEM_FULLWIDTH_ASCII] =
        u"　！＂＃＄％＆＇（）＊＋，－．／０１２３４５６７８９：；＜＝＞？＠ＡＢＣＤＥＦＧＨＩＪ"
        u"ＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［＼］＾＿｀ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔ"
        u"ｕｖｗｘｙｚ｛｜｝～";
    a[SYSTEM_HALFWIDTH_KANA] = u"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
    a[SYSTEM_FULLWIDTH_KANA] =
        u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
        u"ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
    return a;
}
constexpr std::array<const WCHAR*, 251> k_system = make_system();

constexpr std::array<const WCHAR*, 63> make_saveload() {
    auto a = empty_texts<63>(true);
    a[SAVELOAD_EMPTY_SLOT] = u"データ無し";
    a[SAVELOAD_OVERWRITE_QUESTION] = u"このスロットに上書きしますか？";
    a[SAVELOAD_TITLE_QUESTION] = u"タイトル画面に戻りますか？";
    a[SAVELOAD_QUIT_QUESTION] = u"ゲームを終了しますか？";
    return a;
}
constexpr std::array<const WCHAR*, 63> k_saveload = make_saveload();

constexpr std::array<const WCHAR*, 21> k_pad_dinput = {
    u"1",  u"2",  u"3",  u"4",  u"5",  u"6",  u"7",  u"8",  u"9",  u"10",   u"11",
    u"12", u"13", u"14", u"15", u"16", u"17", u"18", u"19", u"20", nullptr,
};

constexpr std::array<const WCHAR*, 11> k_pad_xinput = {
    u"[67ff00]A[]", u"[ff4200]B[]", u"[00bdff]X[]", u"[ffff00]Y[]", u"LB",   u"RB",
    u"Back",        u"Start",       u"LStick",      u"RStick",      nullptr,
};

const KeyNameTable::source_entry k_key_name_source[18] = {
    {0x13, u"Pause"},        {0x60, u"NumPad0"},        {0x61, u"NumPad1"},
    {0x62, u"NumPad2"},      {0x63, u"NumPad3"},        {0x64, u"NumPad4"},
    {0x65, u"NumPad5"},      {0x66, u"NumPad6"},        {0x67, u"NumPad7"},
    {0x68, u"NumPad8"},      {0x69, u"NumPad9"},        {0x6E, u"NumPadDecimal"},
    {0x6B, u"NumPadAdd"},    {0x6D, u"NumPadSubtract"}, {0x6A, u"NumPadMultiply"},
    {0x6F, u"NumPadDivide"}, {0xC3, u"NumPadEnter"},    {0, nullptr},
};

// "local.json" of the data folder (read kind 4): the localisation marker lets the current language's folder
// or archive supply it.
bool read_program_file(std::string* bytes) {
    WCHAR path[32768];
    if (FAILED(CreateFileName(path, 32768, 4, u"local.json")))
        return false;
    DWORD size = 0;
    BYTE* block = LoadFile(path, &size);
    if (!block)
        return false;
    bytes->assign(reinterpret_cast<const char*>(block), size);
    LocalFree(block);
    return true;
}

bool program_archives_ready() {
    return PackArchivesReady();
}

} // namespace

const default_list default_app = {k_app.data(), (uint32_t)k_app.size()};
const default_list default_system = {k_system.data(), (uint32_t)k_system.size()};
const default_list default_saveload = {k_saveload.data(), (uint32_t)k_saveload.size()};
const default_list default_pad_dinput = {k_pad_dinput.data(), (uint32_t)k_pad_dinput.size()};
const default_list default_pad_xinput = {k_pad_xinput.data(), (uint32_t)k_pad_xinput.size()};

LocalText local_app("app");
LocalText local_system("system");
LocalText local_saveload("saveload");
LocalText local_pad_dinput("pad_dinput");
LocalText local_pad_xinput("pad_xinput");
LocalKeyText local_keyboard("keyboard");
KeyNameTable key_name_table(k_key_name_source, 18);

const LocalTextRef app_text = {&local_app, &default_app};
const LocalTextRef system_text = {&local_system, &default_system};
const LocalTextRef saveload_text = {&local_saveload, &default_saveload};
const LocalTextRef pad_dinput_text = {&local_pad_dinput, &default_pad_dinput};
const LocalTextRef pad_xinput_text = {&local_pad_xinput, &default_pad_xinput};

namespace {
// Kept past static destruction: texts handed out point into it.
std::atomic<LocalJson*> g_program_json{nullptr};
std::mutex g_program_json_mutex;
} // namespace

LocalJson& LocalJson::program() {
    if (LocalJson* json = g_program_json.load(std::memory_order_acquire))
        return *json;
    std::lock_guard<std::mutex> lock(g_program_json_mutex);
    LocalJson* json = g_program_json.load(std::memory_order_relaxed);
    if (!json) {
        json = new LocalJson(read_program_file, program_archives_ready);
        g_program_json.store(json, std::memory_order_release);
    }
    return *json;
}

void LocalJson::forget_program_for_testing() {
    {
        std::lock_guard<std::mutex> lock(g_program_json_mutex);
        g_program_json.store(nullptr, std::memory_order_release); // the old file is kept
    }
    for (LocalText* group :
         {&local_app, &local_system, &local_saveload, &local_pad_dinput, &local_pad_xinput})
        group->forget_for_testing();
    local_keyboard.forget_for_testing();
}

// ---- safe use of translated texts -------------------------------------------------------------------------

namespace {

std::u16string plain_text(const local_arg& arg) {
    if (auto* i = std::get_if<int64_t>(&arg))
        return widen_ascii(std::to_string(*i));
    if (auto* u = std::get_if<uint64_t>(&arg))
        return widen_ascii(std::to_string(*u));
    if (auto* d = std::get_if<double>(&arg)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", *d);
        return widen_ascii(buf);
    }
    return std::u16string(std::get<std::u16string_view>(arg));
}

} // namespace

std::u16string format_local(std::u16string_view text, std::initializer_list<local_arg> args) {
    std::u16string out;
    const local_arg* next = args.begin();
    size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c != u'%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            out.push_back(u'%');
            i += 2;
            continue;
        }
        // Parse one conversion: flags, width, precision, size prefix, type.
        size_t j = i + 1;
        std::string flags;
        while (j < text.size() && std::strchr("-+ #0", (int)text[j]) && text[j] < 0x80 && text[j] != 0)
            flags.push_back((char)text[j++]);
        auto number = [&](int* value) {
            bool any = false;
            int v = 0;
            while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') {
                v = std::min(v * 10 + (text[j] - u'0'), 1000);
                ++j;
                any = true;
            }
            *value = std::min(v, 64);
            return any;
        };
        int width = 0, precision = -1;
        bool has_width = number(&width);
        if (j < text.size() && text[j] == u'.') {
            ++j;
            number(&precision);
            if (precision < 0)
                precision = 0;
        }
        // Size prefixes say nothing here: the argument carries its own kind.
        while (j < text.size() &&
               (text[j] == u'h' || text[j] == u'l' || text[j] == u'L' || text[j] == u'w' || text[j] == u'I' ||
                text[j] == u'3' || text[j] == u'2' || text[j] == u'6' || text[j] == u'4'))
            ++j;
        char16_t type = j < text.size() ? text[j] : 0;
        const char* types = "diuxXocCeEfgGaAsS";
        bool known = type != 0 && type < 0x80 && std::strchr(types, (int)type);
        if (!known || next == args.end()) {
            // %n, unknown conversions and placeholders without an argument stay as written.
            size_t end = known ? j + 1 : j;
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        const local_arg& arg = *next++;
        i = j + 1;
        std::string spec = "%" + flags + (has_width ? std::to_string(width) : std::string()) +
                           (precision >= 0 ? "." + std::to_string(precision) : std::string());
        char t = (char)type;
        std::u16string piece;
        bool is_int = std::holds_alternative<int64_t>(arg), is_uint = std::holds_alternative<uint64_t>(arg),
             is_double = std::holds_alternative<double>(arg);
        int64_t ival = is_int ? std::get<int64_t>(arg) : (is_uint ? (int64_t)std::get<uint64_t>(arg) : 0);
        if ((t == 'd' || t == 'i') && (is_int || is_uint)) {
            piece = widen_ascii(
                is_uint ? FormatA((spec + "llu").c_str(), (unsigned long long)std::get<uint64_t>(arg))
                        : FormatA((spec + "lld").c_str(), (long long)ival));
        } else if ((t == 'u' || t == 'x' || t == 'X' || t == 'o') && (is_int || is_uint)) {
            unsigned long long u = is_uint ? std::get<uint64_t>(arg) : (unsigned long long)ival;
            if (is_int && ival < 0 && ival >= INT32_MIN)
                u = (uint32_t)(int32_t)ival;
            piece = widen_ascii(FormatA((spec + "ll" + t).c_str(), u));
        } else if ((t == 'c' || t == 'C') && (is_int || is_uint)) {
            piece = std::u16string(1, (char16_t)(ival & 0xFFFF));
            if (has_width && (int)piece.size() < width)
                piece = flags.find('-') != std::string::npos ? piece + std::u16string(width - 1, u' ')
                                                             : std::u16string(width - 1, u' ') + piece;
        } else if (std::strchr("eEfgGaA", t) && (is_double || is_int || is_uint)) {
            double d = is_double ? std::get<double>(arg)
                                 : (is_uint ? (double)std::get<uint64_t>(arg) : (double)ival);
            piece = widen_ascii(FormatA((spec + t).c_str(), d));
        } else if (t == 's' || t == 'S') {
            piece = plain_text(arg);
            if (precision >= 0 && (int)piece.size() > precision)
                piece.resize((size_t)precision);
            if (has_width && (int)piece.size() < width) {
                std::u16string pad((size_t)(width - (int)piece.size()), u' ');
                piece = flags.find('-') != std::string::npos ? piece + pad : pad + piece;
            }
        } else {
            piece = plain_text(arg);
        }
        out += piece;
    }
    return out;
}

std::u16string regex_escape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        bool punct = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                     (c >= 0x7B && c <= 0x7E);
        if (punct && c != u'_')
            out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}

} // namespace INTERNATIONAL
