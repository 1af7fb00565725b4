// Ids of the "system" and "saveload" text groups (local.json) that the program names. Every "system" and
// "saveload" text number lives here.
#pragma once

#include <cstdint>

namespace INTERNATIONAL {

constexpr uint32_t SYSTEM_YES = 5;
constexpr uint32_t SYSTEM_NO = 6;
constexpr uint32_t SYSTEM_LINE_START_PROHIBITED = 10;
constexpr uint32_t SYSTEM_LINE_END_PROHIBITED = 11;
constexpr uint32_t SYSTEM_WHITE_SPACE = 13;
// The launcher: its tab labels, the pad tool's failure, and the start button while the archives load and
// once they are ready.
constexpr uint32_t SYSTEM_TAB_NOTICE = 50;
constexpr uint32_t SYSTEM_TAB_SETTINGS = 51;
constexpr uint32_t SYSTEM_PAD_TOOL_FAILED = 54;
constexpr uint32_t SYSTEM_START_LOADING = 88;
constexpr uint32_t SYSTEM_START_READY = 89;
// The screen-mode lists: wider and taller than 16:9, no full screen for a size, texture qualities, reduction
// sizes, no supported resolution, and the warning before starting without one.
constexpr uint32_t SYSTEM_MODE_WIDER = 78;
constexpr uint32_t SYSTEM_MODE_TALLER = 79;
constexpr uint32_t SYSTEM_QUALITY_HIGH = 85;
constexpr uint32_t SYSTEM_QUALITY_MIDDLE = 86;
constexpr uint32_t SYSTEM_QUALITY_LOW = 87;
constexpr uint32_t SYSTEM_SIZE_NORMAL = 90;
constexpr uint32_t SYSTEM_SIZE_HALF = 91;
constexpr uint32_t SYSTEM_SIZE_QUARTER = 92;
constexpr uint32_t SYSTEM_MODE_NO_FULL_SCREEN = 93;
constexpr uint32_t SYSTEM_NO_RESOLUTION = 145;
constexpr uint32_t SYSTEM_NO_RESOLUTION_WARNING = 197;
// The version text: title, major, two-digit minor, revision letter, line break and legal notice.
constexpr uint32_t SYSTEM_VERSION_FORMAT = 53;
// The message when the Direct3D device cannot be made.
constexpr uint32_t SYSTEM_DEVICE_FAILED = 47;
// The question before a command leaves full screen.
constexpr uint32_t SYSTEM_LEAVE_FULL_SCREEN = 111;
// The question for network consent at the first start.
constexpr uint32_t SYSTEM_NETWORK_CONSENT = 112;
// The display-mode menu item: in full screen, and in a window.
constexpr uint32_t SYSTEM_ITEM_WINDOW_MODE = 122;
constexpr uint32_t SYSTEM_ITEM_FULL_SCREEN = 123;
// The backlog's speaker of a choice's answer, and the text of a cancelled choice.
constexpr uint32_t SYSTEM_CHOICE_SPEAKER = 128;
constexpr uint32_t SYSTEM_CHOICE_CANCELLED = 129;
// The language dialog's buttons in its settings mode.
constexpr uint32_t SYSTEM_BUTTON_OK = 130;
constexpr uint32_t SYSTEM_BUTTON_CANCEL = 129;
// Put after the description in the program's title.
constexpr uint32_t SYSTEM_TITLE_SUFFIX = 148;
// The support mail: its body (already URL-escaped) and what follows the title in its subject.
constexpr uint32_t SYSTEM_SUPPORT_MAIL_BODY = 149;
constexpr uint32_t SYSTEM_SUPPORT_MAIL_SUBJECT = 159;
// The update check: the offer, the note after declining, the download's title, the cancel question, the
// download and file errors and the progress line.
constexpr uint32_t SYSTEM_UPDATE_OFFER = 150;
constexpr uint32_t SYSTEM_UPDATE_TURN_OFF = 151;
constexpr uint32_t SYSTEM_UPDATE_DOWNLOADING = 152;
constexpr uint32_t SYSTEM_UPDATE_CANCEL = 153;
constexpr uint32_t SYSTEM_UPDATE_DOWNLOAD_ERROR = 154;
constexpr uint32_t SYSTEM_UPDATE_FILE_ERROR = 155;
constexpr uint32_t SYSTEM_UPDATE_PROGRESS = 156;
// The connection to the server failed.
constexpr uint32_t SYSTEM_CONNECTION_FAILED = 167;
// Screenshot posting: the upload note, the empty title, the question and the spoiler lines.
constexpr uint32_t SYSTEM_POST_UPLOADING = 175;
constexpr uint32_t SYSTEM_POST_NO_TITLE = 176;
constexpr uint32_t SYSTEM_POST_CONFIRM = 177;
constexpr uint32_t SYSTEM_POST_NO_SPOILER = 178;
constexpr uint32_t SYSTEM_POST_SPOILER = 179;
// The version dialog: the login line and the caption.
constexpr uint32_t SYSTEM_VERSION_LOGIN = 173;
constexpr uint32_t SYSTEM_VERSION_CAPTION = 216;
// The "back" item of the full-screen menu.
constexpr uint32_t SYSTEM_ITEM_BACK = 226;
// The web-link items: formats with the company or product name and the access key.
constexpr uint32_t SYSTEM_ITEM_COMPANY_PAGE = 230;
constexpr uint32_t SYSTEM_ITEM_PRODUCT_PAGE = 231;
constexpr uint32_t SYSTEM_TITLE_ERROR = 235;
constexpr uint32_t SYSTEM_TITLE_WARNING = 236;
constexpr uint32_t SYSTEM_TITLE_QUESTION = 237;
// The screen disguise: the restore and quit questions, the notepad's window title and its name.
constexpr uint32_t SYSTEM_DISGUISE_RESTORE = 136;
constexpr uint32_t SYSTEM_DISGUISE_QUIT = 137;
constexpr uint32_t SYSTEM_DISGUISE_NOTEPAD_TITLE = 138;
constexpr uint32_t SYSTEM_DISGUISE_NOTEPAD_NAME = 139;
constexpr uint32_t SYSTEM_TITLE_INFORMATION = 238;
constexpr uint32_t SYSTEM_HALFWIDTH_ASCII = 241;
// Hints of the language dialog: the list, the cancel button and the next button.
constexpr uint32_t SYSTEM_HINT_LANGUAGE_LIST = 247;
constexpr uint32_t SYSTEM_HINT_LANGUAGE_CANCEL = 248;
constexpr uint32_t SYSTEM_HINT_LANGUAGE_NEXT = 249;
constexpr uint32_t SYSTEM_FULLWIDTH_ASCII = 242;
constexpr uint32_t SYSTEM_HALFWIDTH_KANA = 243;
constexpr uint32_t SYSTEM_FULLWIDTH_KANA = 244;

// "saveload": the text of an empty slot, and the questions of the in-game Yes/No boxes.
constexpr uint32_t SAVELOAD_EMPTY_SLOT = 6;
constexpr uint32_t SAVELOAD_OVERWRITE_QUESTION = 7;
constexpr uint32_t SAVELOAD_TITLE_QUESTION = 8;
constexpr uint32_t SAVELOAD_QUIT_QUESTION = 9;

// The launcher's settings page: hints of its controls.
constexpr uint32_t SYSTEM_HINT_FULL_SCREEN = 1;
constexpr uint32_t SYSTEM_HINT_FULL_COLOUR = 2;
constexpr uint32_t SYSTEM_HINT_RESOLUTION = 94;
constexpr uint32_t SYSTEM_HINT_DEPTH_FORMAT = 97;
constexpr uint32_t SYSTEM_HINT_FIELD_REDUCE = 98;
constexpr uint32_t SYSTEM_HINT_CHAR_REDUCE = 99;
constexpr uint32_t SYSTEM_HINT_VSYNC = 100;
constexpr uint32_t SYSTEM_HINT_HW_CURSOR = 101;
constexpr uint32_t SYSTEM_HINT_DRAW_MODE = 103;
constexpr uint32_t SYSTEM_HINT_BEST_MODE = 104;
constexpr uint32_t SYSTEM_HINT_RESTORE_RESOLUTION = 105;
constexpr uint32_t SYSTEM_HINT_SHADERS = 107;
constexpr uint32_t SYSTEM_HINT_PAD = 108;
constexpr uint32_t SYSTEM_HINT_MOVIE_SKIP = 109;
constexpr uint32_t SYSTEM_HINT_STANDARD = 119;
constexpr uint32_t SYSTEM_HINT_WHEEL = 127;
constexpr uint32_t SYSTEM_HINT_NETWORK = 160;
constexpr uint32_t SYSTEM_HINT_AUTO_UPDATE = 161;
constexpr uint32_t SYSTEM_HINT_USER_NAME = 162;
constexpr uint32_t SYSTEM_HINT_PASSWORD = 163;
constexpr uint32_t SYSTEM_HINT_CONNECTION_TEST = 164;
constexpr uint32_t SYSTEM_HINT_CLEAR_ACCOUNT = 165;
constexpr uint32_t SYSTEM_HINT_MOVIE_METHOD = 193;
constexpr uint32_t SYSTEM_HINT_MIPMAP = 195;
constexpr uint32_t SYSTEM_HINT_COMPOSITION = 196;
constexpr uint32_t SYSTEM_HINT_RESET = 198;
constexpr uint32_t SYSTEM_HINT_9ON12 = 199;
constexpr uint32_t SYSTEM_HINT_PAD_CHOICE = 205;
constexpr uint32_t SYSTEM_HINT_LANGUAGE = 246;
// The settings page: the reset question, the pad list's texts, the best mode on a display, the restart for a
// new language, and the account's test and clear texts.
constexpr uint32_t SYSTEM_RESET_PAGE = 146;
constexpr uint32_t SYSTEM_PAD_CONNECTED = 206;
constexpr uint32_t SYSTEM_PAD_PORT = 207;
constexpr uint32_t SYSTEM_PAD_AUTOMATIC = 208;
constexpr uint32_t SYSTEM_PAD_CHOOSE = 209;
constexpr uint32_t SYSTEM_PAD_PLEASE_CHOOSE = 215;
constexpr uint32_t SYSTEM_BEST_MODE_ON = 232;
constexpr uint32_t SYSTEM_LANGUAGE_RESTART = 245;
constexpr uint32_t SYSTEM_LOGGING_IN = 169;
constexpr uint32_t SYSTEM_LOGIN_TEST = 170;
constexpr uint32_t SYSTEM_CLEAR_ACCOUNT = 166;
constexpr uint32_t SYSTEM_LOGIN_SUCCEEDED = 168;

// The settings sheet: its tab labels and the sound page's hints.
constexpr uint32_t SYSTEM_TAB_SOUND = 15;
constexpr uint32_t SYSTEM_TAB_MESSAGE = 16;
constexpr uint32_t SYSTEM_TAB_VOICE = 17;
constexpr uint32_t SYSTEM_TAB_OTHER = 18;
constexpr uint32_t SYSTEM_TAB_ENVIRONMENT = 19;
constexpr uint32_t SYSTEM_HINT_MASTER_VOLUME = 184;
constexpr uint32_t SYSTEM_HINT_MUSIC_VOLUME = 42;
constexpr uint32_t SYSTEM_HINT_SOUND_VOLUME = 43;
constexpr uint32_t SYSTEM_HINT_VOICE_VOLUME = 44;
constexpr uint32_t SYSTEM_HINT_BACK_VOLUME = 234;
constexpr uint32_t SYSTEM_HINT_MASTER_MUTE = 185;
constexpr uint32_t SYSTEM_HINT_MUSIC_MUTE = 186;
constexpr uint32_t SYSTEM_HINT_SOUND_MUTE = 187;
constexpr uint32_t SYSTEM_HINT_VOICE_MUTE = 188;
constexpr uint32_t SYSTEM_HINT_BACK_MUTE = 189;
constexpr uint32_t SYSTEM_HINT_VOICE_BOOST = 49;

// The message page: the automatic-advance label and speeds, the sample text and the density hint.
constexpr uint32_t SYSTEM_AUTO_SPEED_FORMAT = 20;
constexpr uint32_t SYSTEM_SPEED_VERY_SLOW = 37;
constexpr uint32_t SYSTEM_SPEED_SLOW = 38;
constexpr uint32_t SYSTEM_SPEED_NORMAL = 39;
constexpr uint32_t SYSTEM_SPEED_FAST = 40;
constexpr uint32_t SYSTEM_SPEED_VERY_FAST = 41;
constexpr uint32_t SYSTEM_MESSAGE_SAMPLE = 182;
constexpr uint32_t SYSTEM_HINT_WINDOW_DENSITY = 28;

// The voice page: an unknown character, the hints of the rows, their volume buttons and the gender boxes.
constexpr uint32_t SYSTEM_VOICE_UNKNOWN = 75;
constexpr uint32_t SYSTEM_HINT_VOICE_ROW = 147;
constexpr uint32_t SYSTEM_HINT_VOICE_ROW_VOLUME = 202;
constexpr uint32_t SYSTEM_HINT_MALE_VOICES = 76;
constexpr uint32_t SYSTEM_HINT_FEMALE_VOICES = 77;

// The other page: the disguise kinds, texture filters, the balloon delay and the cursor speeds.
constexpr uint32_t SYSTEM_DISGUISE_NONE = 158;
constexpr uint32_t SYSTEM_DISGUISE_BLACK = 142;
constexpr uint32_t SYSTEM_DISGUISE_NOTEPAD = 143;
constexpr uint32_t SYSTEM_DISGUISE_TRAY = 144;
constexpr uint32_t SYSTEM_FILTER_POINT = 56; // then linear and anisotropic x2, x4, x8, x16 (57 to 61)
constexpr uint32_t SYSTEM_BALLOON_DELAY = 65;
constexpr uint32_t SYSTEM_CURSOR_SPEED_FORMAT = 80; // then instant, fast, medium and slow (81 to 84)
// The system environment page: the hints of its detail and copy buttons.
constexpr uint32_t SYSTEM_HINT_DETAIL_VIEW = 30;
constexpr uint32_t SYSTEM_HINT_COPY_ENVIRONMENT = 31;
// The "app" group: the battle's item sorting choices (17 to 20).
constexpr uint32_t APP_SORT_NEVER = 17;

} // namespace INTERNATIONAL
