#include "qlib/PickInstalledFontFace.h"

#include "platform/gdiplus/gdiplus.h"

std::u16string PickInstalledFontFace(const std::vector<std::u16string>& candidates) {
    if (candidates.empty())
        return u"";
    if (candidates.size() >= 2) {
        HDC dc = GetDC(nullptr);
        for (size_t i = 0; i + 1 < candidates.size(); ++i) {
            bool found = false;
            EnumFontFamiliesW(
                dc, candidates[i].c_str(),
                [](const LOGFONTW*, const TEXTMETRICA*, DWORD, LPARAM lp) -> int {
                    *reinterpret_cast<bool*>(lp) = true;
                    return 0;
                },
                (LPARAM)&found);
            if (found) {
                ReleaseDC(nullptr, dc);
                return candidates[i];
            }
        }
        ReleaseDC(nullptr, dc);
    }
    return candidates.back();
}
