// Program names from the version block.
#include "qlib/VersionBlock.h"

#include "platform/win32/paths.h"
#include "platform/win32/printf.h"
#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/SystemServices.h"
#include "qlib/VersionInfo.h"

#include <mutex>
#include <set>
#include <string>

namespace {

constexpr WORD kUtf16CodePage = 1200;
constexpr WORD kEnglishUS = 0x0409;

// Gives the executable its version resource, once for each program path (a test may start runs of its own
// in other program folders).
void register_program_resource() {
    static std::mutex mutex;
    static auto* registered = new std::set<std::u16string>();
    const std::u16string path = GetModulePath();
    std::lock_guard<std::mutex> lock(mutex);
    if (registered->insert(path).second)
        platform::SetFileVersionResource(path, platform::BuildVersionResource(ProgramVersionResource()));
}

quillon::wstring_t text_or(const quillon::wstring_t& text, const quillon::wstring_t& fallback) {
    return text.length() ? text : fallback;
}

} // namespace

platform::VersionResourceDesc ProgramVersionResource() {
    platform::VersionResourceDesc desc;
    VS_FIXEDFILEINFO& f = desc.fixed;
    f.dwSignature = VS_FFI_SIGNATURE;
    f.dwStrucVersion = VS_FFI_STRUCVERSION;
    f.dwFileVersionMS = f.dwProductVersionMS = (DWORD)VELMORRA_VERSION_MAJOR << 16 | VELMORRA_VERSION_MINOR;
    f.dwFileVersionLS = f.dwProductVersionLS = (DWORD)VELMORRA_VERSION_PATCH << 16;
    f.dwFileOS = VOS_NT_WINDOWS32;
    f.dwFileType = VFT_APP;
    desc.translations = {(DWORD)kEnglishUS | (DWORD)kUtf16CodePage << 16};
    const std::pair<const char16_t*, const char16_t*> strings[] = {
        {u"CompanyName", VELMORRA_COMPANY_NAME}, {u"FileDescription", VELMORRA_FILE_DESCRIPTION},
        {u"FileVersion", VELMORRA_VERSION_TEXT}, {u"LegalCopyright", VELMORRA_LEGAL_COPYRIGHT},
        {u"ProductName", VELMORRA_PRODUCT_NAME}, {u"ProductVersion", VELMORRA_VERSION_TEXT},
    };
    for (const auto& [name, value] : strings)
        desc.strings.push_back({kEnglishUS, kUtf16CodePage, name, value});
    return desc;
}

const quillon::wstring_t& GetProgramName() {
    static const quillon::wstring_t name = [] {
        const std::u16string path = GetModulePath();
        const WCHAR* file = PathFindFileNameW(path.c_str());
        const WCHAR* extension = PathFindExtensionW(file);
        return quillon::wstring_t(file, (int32_t)(extension - file));
    }();
    return name;
}

bool ReadFixedFileInfo(const WCHAR* path, std::vector<BYTE>& buffer, const VS_FIXEDFILEINFO** fixed) {
    if (fixed)
        *fixed = nullptr;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return false;
    buffer.assign(size, 0);
    if (!GetFileVersionInfoW(path, handle, size, buffer.data()))
        return false;
    LPVOID value = nullptr;
    UINT length = 0;
    if (fixed && VerQueryValueW(buffer.data(), u"\\", &value, &length) && value && length >= 4)
        *fixed = (const VS_FIXEDFILEINFO*)value;
    return true;
}

const VS_FIXEDFILEINFO* GetModuleFileVersion() {
    static const struct Copy {
        bool present = false;
        VS_FIXEDFILEINFO info{};
    } copy = [] {
        register_program_resource();
        Copy c;
        std::vector<BYTE> buffer;
        const VS_FIXEDFILEINFO* fixed = nullptr;
        if (ReadFixedFileInfo(GetModulePath().c_str(), buffer, &fixed) && fixed) {
            c.present = true;
            c.info = *fixed;
        }
        return c;
    }();
    return copy.present ? &copy.info : nullptr;
}

quillon::wstring_t QueryVersionString(const void* resource, WORD language, WORD codePage, const WCHAR* name) {
    if (!resource || !name)
        return {};
    const std::u16string sub = FormatW(u"\\StringFileInfo\\%04x%04x\\%s", language, codePage, name);
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(resource, sub.c_str(), &value, &length) || !value || length == 0)
        return {};
    return quillon::wstring_t((const WCHAR*)value);
}

quillon::wstring_t FindVersionString(const void* resource, const WCHAR* name) {
    static const WORD languages[2] = {INTERNATIONAL::LocalizeInfoEx::instance().langid, 0};
    for (WORD language : languages) {
        quillon::wstring_t text = QueryVersionString(resource, language, kUtf16CodePage, name);
        if (text.length())
            return text;
    }
    LPVOID value = nullptr;
    UINT length = 0;
    if (resource && VerQueryValueW(resource, u"\\VarFileInfo\\Translation", &value, &length) && value) {
        const WORD* pairs = (const WORD*)value;
        for (UINT i = 0; i + 1 < length / 2; i += 2) {
            quillon::wstring_t text = QueryVersionString(resource, pairs[i], pairs[i + 1], name);
            if (text.length())
                return text;
        }
    }
    return {};
}

quillon::wstring_t GetVersionString(const WCHAR* name) {
    register_program_resource();
    std::vector<BYTE> buffer;
    if (!ReadFixedFileInfo(GetModulePath().c_str(), buffer, nullptr))
        return {};
    return FindVersionString(buffer.data(), name);
}

const quillon::wstring_t& GetAppTitle() {
    static const quillon::wstring_t title = [] {
        const quillon::wstring_t description =
            text_or(GetVersionString(u"FileDescription"), GetProgramName());
        const WCHAR* suffix = INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_TITLE_SUFFIX);
        if (suffix && suffix[0])
            return quillon::wstring_t(FormatW(u"%s %s", description.c_str(), suffix).c_str());
        return description;
    }();
    return title;
}

const quillon::wstring_t& GetProductName() {
    static const quillon::wstring_t name = text_or(GetVersionString(u"ProductName"), GetProgramName());
    return name;
}

const quillon::wstring_t& GetCompanyName() {
    static const quillon::wstring_t name =
        text_or(GetVersionString(u"CompanyName"), quillon::wstring_t(u"Orvendale"));
    return name;
}

AboutInfo GetAboutInfo() {
    AboutInfo info;
    info.title = GetAppTitle();
    if (!info.title.length())
        info.title = GetVersionString(u"FileDescription");
    info.legal = GetVersionString(u"LegalCopyright");
    if (const VS_FIXEDFILEINFO* fixed = GetModuleFileVersion()) {
        info.productMajor = HIWORD(fixed->dwProductVersionMS);
        info.productMinor = LOWORD(fixed->dwProductVersionMS);
        info.productThird = HIWORD(fixed->dwProductVersionLS);
    }
    return info;
}

std::u16string FormatVersionText(const AboutInfo& info) {
    std::u16string revision;
    if (info.productThird >= 1 && info.productThird <= 26)
        revision = std::u16string(1, (char16_t)(u'a' + info.productThird - 1));
    const WCHAR* title = info.title.c_str();
    const WCHAR* legal = info.legal.c_str();
    return INTERNATIONAL::format_local(INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_VERSION_FORMAT),
                                       {std::u16string_view(title ? title : u""), (int64_t)info.productMajor,
                                        (int64_t)info.productMinor, std::u16string_view(revision),
                                        std::u16string_view(u"\r\n"),
                                        std::u16string_view(legal ? legal : u"")});
}

const std::u16string& GetVersionText() {
    static const std::u16string text = FormatVersionText(GetAboutInfo());
    return text;
}
