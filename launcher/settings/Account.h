// The player's account on the maker's server: the account text and its stored blob (without the password,
// which the secret store keeps), the account controls of the settings page and the login flag.
#pragma once

#include "platform/dialog/dialog.h"

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// The product name the account's password is kept under in the secret store.
extern const char kAccountProduct[];

// "username=" + the percent-encoded user name + "&password=" + the percent-encoded password.
std::string ComposeAccountText(const std::string& user, const std::string& password);

// The fields of an account text: the user name up to the next "&" after "username=", and the password, looked
// for only behind the user name; both percent-decoded. `hasUser` is false without "username=".
struct AccountFields {
    bool hasUser = false;
    std::string user, password;
    ~AccountFields();
};
AccountFields ParseAccountText(std::string_view text);

// The text inside a stored blob (up to its first zero); false when the blob does not unpack.
bool DecodeAccountBlob(const std::vector<BYTE>& blob, std::string* text);
// A blob of the text with its terminating zero, packed at level 6; empty on failure.
std::vector<BYTE> EncodeAccountBlob(const std::string& text);

// The stored account as requests carry it: the stored user name with its password from the secret store
// (the blob as it stands when the store has none or the blob still holds one).
std::vector<BYTE> RequestAccountBlob();

// A stored blob that still holds its password: the password moves to the secret store and "UserAccount" is
// rewritten without it.
void SecureStoredAccount();

// Sets the network and update boxes from the settings, enables the account controls by network consent, shows
// the stored account's user name and password, and names the test button by whether a test runs.
void FillAccountControls(HWND page);
// The edits' user name and password become the stored account: the password goes to the secret store, the
// blob (with an empty password) to g_settings and "UserAccount"; the login flag is cleared.
void StoreUserAccount(HWND page);
// Asks, then forgets the account: blob, "UserAccount", the password, the session values, both edits, the
// flag.
void ClearUserAccount(HWND page);

// Set by a connection test whose answer code was 100; cleared when the account is stored or cleared.
bool LoginFlag();
void SetLoginFlag(bool set);
// Network consent is on and the flag is set.
bool IsLoggedIn();

} // namespace launcher
