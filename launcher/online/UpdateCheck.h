// The update check at start-up and from the settings page: the update server's answer, the offer, and the
// progress dialog whose worker thread downloads the update's files into the update folder. Nothing that is
// downloaded is ever started: the player is shown the folder.
#pragma once

#include "launcher/online/HttpClient.h"
#include "platform/dialog/dialog.h"

#include <string>
#include <vector>

namespace launcher {

// Key numbers of the update entries: 0 "name", 1 "major", 2 "minor", 3 "revision", 4 "file", 5 "exec".
struct UpdateEntry {
    int key;
    std::string value;
};

// Size of the check's answer buffer.
constexpr size_t kUpdateAnswerSize = 2084;

// Reads the update server's answer: true when its first token (delimited by space, CR or LF) is 101; the
// counting lines that follow become entries in their order (a key, compared without regard to case, directly
// followed by "=").
bool ParseUpdateAnswer(const std::string& answer, std::vector<UpdateEntry>* entries);
// The revision letter of the offer: a space for 0, else 'a' + revision - 1.
char RevisionLetter(int revision);
// The file-name part of a URL (after its last "/", before "?" or "#"), or empty when it cannot name a file in
// the update folder: empty, "." or "..", or holding "\", "/", ":" or a control character.
std::string UpdateFileName(const std::string& url);

// Asks the update server (no account, no encoding); true when it offers an update. The answer stays in
// `answer`. Failures write "Connect failed(%d) : %s" to the log.
bool CheckForUpdate(HttpClient& client, std::string* answer);
// The whole check: 0 always (nothing downloaded is started); the player may open the update folder.
int RunUpdateCheck(HWND owner);
// Deletes every file (not folders) of the update folder.
void DeleteUpdateFiles();
// The update folder: "update" in the player's write folder (game path, without a trailing separator).
std::u16string UpdateFolder();

INT_PTR CALLBACK DownloadDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The progress line is rewritten when 100 ms have passed since the last time, or when a read returned
// nothing; `last` is updated when it is.
bool ProgressLineDue(DWORD now, DWORD* last, bool readNothing);
// The clock of the progress line (tests pass their own; null restores timeGetTime).
void SetDownloadClockForTesting(DWORD (*clock)());

} // namespace launcher
