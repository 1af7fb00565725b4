#include "menus/Gallery.h"

#include <algorithm>
#include <set>

namespace {

std::set<std::string>& Seen() {
    static std::set<std::string> seen;
    return seen;
}

std::string Key(const char* name) {
    std::string key = name ? name : "";
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; });
    return key;
}

} // namespace

namespace Title {

void SetMeFlag(const char* name, int flag) {
    if (!name || !*name)
        return;
    if (flag)
        Seen().insert(Key(name));
    else
        Seen().erase(Key(name));
}

bool IsMeFlagSet(const char* name) {
    return Seen().count(Key(name)) != 0;
}

void ClearMeFlags() {
    Seen().clear();
}

} // namespace Title
