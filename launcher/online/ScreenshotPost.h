// Posting a screenshot with a title to the maker's information server: the rules page, the title and spoiler
// choice, the upload and the server's answer.
#pragma once

#include "platform/dialog/dialog.h"

#include <string>

namespace launcher {

// Parameter: the screenshot's path as narrow text.
INT_PTR CALLBACK ScreenshotPostDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the posting dialog for a saved screenshot (the main window's posting command).
void OpenScreenshotPost(HWND owner, const char16_t* path);

// The rules page is valid when it begins with "*".
bool PostingRulesValid(const char* answer);
// The upload answer: a decimal code, a space, and a message up to the end of the first line. False when it
// has no first token.
bool ParseUploadAnswer(const char* answer, int* code, std::string* message);

} // namespace launcher
