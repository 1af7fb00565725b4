// The "[Information]" block: processor, features, frequency and counts, system, language, memory, drives.
#include "qlib/SystemInformation.h"

#include "qlib/HResult.h"
#include "qlib/log.h"

#include "platform/win32/locale.h"
#include "platform/win32/printf.h"
#include "platform/win32/wstring.h"

#include <cstring>
#include <mutex>

namespace {

struct vendor_row {
    const char* text;
    const char* name;
};

const vendor_row k_vendors[11] = {
    {"GenuineIntel", "Intel "},
    {"AuthenticAMD", "AMD "},
    {"CyrixInstead", "Cyrix "},
    {"CentaurHauls", "IDT/Centaur "},
    {"RiseRiseRise", "Rise "},
    {"NexGenDriven", "NexGen "},
    {"GenuineTMx86", "Transmeta "},
    {"UMC UMC UMC ", "UMC "},
    {"SiS SiS SiS ", "SiS "},
    {"Geode by NSC", "National Semiconductor "},
    {"VIA VIA VIA ", "VIA Technologies "},
};
constexpr DWORD k_no_vendor = 11;

struct model_row {
    DWORD vendor, family, model;
    const char* name;
};

const model_row k_models[] = {
    {0, 4, 1, "Intel486(tm) DX"},
    {0, 4, 2, "Intel486 SX"},
    {0, 4, 3, "IntelDX2"},
    {0, 4, 4, "Intel486SL"},
    {0, 4, 5, "IntelSX2"},
    {0, 4, 7, "Write-Back Enhanced IntelDX2"},
    {0, 4, 8, "IntelDX4"},
    {0, 5, 3, "Pentium"},
    {0, 5, 4, "Pentium with MMX technology"},
    {0, 6, 1, "Pentium Pro"},
    {0, 6, 3, "PentiumII"},
    {0, 6, 5, "PentiumII or Celeron or Xeon"},
    {0, 6, 6, "Celeron w/128KB L2"},
    {0, 6, 7, "PentiumIII or Xeon"},
    {0, 6, 8, "PentiumIII or Xeon or Celeron"},
    {0, 6, 10, "PentiumIII Xeon"},
    {0, 6, 11, "PentiumIII"},
    {0, 15, 2, "Pentium4"},
    {1, 4, 0, "Am486 or Am5x86"},
    {1, 5, 3, "K5"},
    {1, 5, 7, "K6"},
    {1, 5, 8, "K6-2"},
    {1, 5, 9, "K6-III"},
    {1, 6, 0, "K7 ES"},
    {1, 6, 2, "Athlon"},
    {1, 6, 3, "Dulon"},
    {1, 6, 6, "Athlon"},
    {1, 6, 7, "Dulon"},
    {2, 4, 4, "MediaGX"},
    {2, 5, 2, "6x86"},
    {2, 5, 4, "GXm"},
    {2, 6, 0, "6x86MX or MII"},
    {2, 6, 6, "III"},
    {3, 5, 4, "WinChip C6"},
    {3, 5, 8, "WinChip 2"},
    {3, 5, 9, "WinChip 3"},
    {4, 5, 2, "mP6"},
    {4, 5, 9, "mP6-II"},
    {5, 5, 0, "Nx586"},
    {6, 5, 4, "Crusoe"},
    {6, 15, 2, "Efficeon"},
    {6, 15, 3, "Efficeon"},
    {11, 0, 0, "Unknown"},
};
static_assert(sizeof(k_models) / sizeof(k_models[0]) == 43, "model table");

const char* const k_brand_names[16] = {
    nullptr,      "Celeron",  "PentiumIII",        "PentiumIII Xeon or Celeron",
    "PentiumIII", nullptr,    "PentiumIII mobile", "Celeron mobile",
    "Pentium4",   "Pentium4", "Pentium4",          "Pentium4 Xeon",
    nullptr,      nullptr,    "Pentium4 Xeon",     nullptr,
};

inline bool bit(DWORD word, int n) {
    return (word >> n) & 1u;
}
inline bool bit64(uint64_t word, int n) {
    return (word >> n) & 1u;
}

std::string byte_size_text(uint64_t v) {
    return format_byte_size_u(v);
}

bool system_information_is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void copy_narrow(char* dst, size_t size, const std::string& src) {
    size_t n = src.size() < size - 1 ? src.size() : size - 1;
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

void copy_wide(WCHAR* dst, size_t size, const std::u16string& src) {
    size_t n = src.size() < size - 1 ? src.size() : size - 1;
    // Never leave the first half of a surrogate pair at the cut.
    if (n > 0 && n < src.size() && src[n - 1] >= 0xD800 && src[n - 1] <= 0xDBFF)
        --n;
    std::memcpy(dst, src.data(), n * sizeof(WCHAR));
    dst[n] = 0;
}

std::string feature_line(const SystemInformation& r) {
    DWORD edx1 = r.features[0], ecx1 = r.features[1], ebx7 = r.features[2], edxx = r.features[3],
          ecxx = r.features[4];
    bool amd = r.vendor_index == 1;
    std::string s = "CPU Feature:     ";
    if (bit(edx1, 0))
        s += "FPU ";
    if (bit(edx1, 4))
        s += "TimeStamp ";
    if (amd && bit(edxx, 22))
        s += "MMX(AMD) ";
    else if (bit(edx1, 23))
        s += "MMX ";
    if (bit(ecx1, 20))
        s += "SSE4.2 ";
    else if (bit(ecx1, 19))
        s += "SSE4.1 ";
    else if (amd && bit(ecxx, 6))
        s += "SSE4A ";
    else if (bit(ecx1, 9))
        s += "SSSE3 ";
    else if (bit(ecx1, 0))
        s += "SSE3 ";
    else if (bit(edx1, 26))
        s += "SSE2 ";
    else if (bit(edx1, 25))
        s += "SSE ";
    if (bit(ebx7, 16))
        s += "AVX-512 ";
    else if (bit(ebx7, 5))
        s += "AVX2 ";
    else if (bit(ecx1, 28))
        s += "AVX ";
    if (bit(ebx7, 8))
        s += "BMI2 ";
    else if (bit(ebx7, 3))
        s += "BMI1 ";
    if (bit(ecx1, 12))
        s += "FMA ";
    if (amd && bit(ecxx, 16))
        s += "FMA4 ";
    if (r.vendor_index == 0) {
        if (bit(edxx, 29))
            s += "Intel64 ";
    } else if (amd) {
        if (bit(edxx, 30))
            s += "3DNow!(Ex) ";
        else if (bit(edxx, 31))
            s += "3DNow! ";
        else if (bit(ecxx, 8))
            s += "3DNowPrefetch ";
        else if (bit(edxx, 29))
            s += "AMD64 ";
    } else if (bit(edxx, 29)) {
        s += "x86-64 ";
    }
    return s;
}

std::string compose_processor_name(DWORD vendor_index, DWORD brand_index, DWORD eax1) {
    DWORD type = (eax1 >> 12) & 3, family = (eax1 >> 8) & 15, model = (eax1 >> 4) & 15;
    const char* model_name = nullptr;
    for (const model_row& row : k_models) {
        if (row.vendor == vendor_index && row.family == family && row.model >= model) {
            model_name = row.name;
            break;
        }
    }
    if (brand_index != 0 && brand_index < 16)
        model_name = k_brand_names[brand_index];
    const char* vendor_name = vendor_index < 11 ? k_vendors[vendor_index].name : "";
    static const char* const type_names[4] = {"", " OverDrive", " Dual", " ???"};
    if (model_name)
        return FormatA("%s%s%s Processor", vendor_name, model_name, type_names[type]);
    return FormatA("%s Unknown Processor (Type:%02d Family:%d, Model:%d)", vendor_name, (int)type,
                   (int)family, (int)model);
}

std::string frequency_text(DWORD value) {
    if (value >= 100000)
        return FormatA("%d.%02dGHz", (int)(value / 100000), (int)((value / 1000) % 100));
    return FormatA("%d.%02dMHz", (int)(value / 100), (int)(value % 100));
}

} // namespace

std::string NormaliseProcessorBrand(const std::string& brand) {
    size_t b = 0;
    while (b < brand.size() && system_information_is_space(brand[b]))
        ++b;
    size_t e = brand.size();
    while (e > b && system_information_is_space(brand[e - 1]))
        --e;
    std::string out;
    for (size_t i = b; i < e; ++i) {
        // Of a run of white space only the last character stays.
        if (system_information_is_space(brand[i]) && i + 1 < e && system_information_is_space(brand[i + 1]))
            continue;
        out.push_back(brand[i]);
    }
    return out;
}

std::vector<std::string> FormatSystemInformation(const platform::sysinfo::system_facts& f,
                                                 const std::u16string& user_language, SystemInformation* r) {
    std::vector<std::string> lines;
    std::memset(r, 0, sizeof *r);
    r->size = sizeof *r;
    r->logical_processors = 1;
    if (f.masks_valid) {
        for (int b = 1; b < 64 && r->logical_processors < 32; ++b) {
            if (!bit64(f.system_mask, b))
                break;
            ++r->logical_processors;
        }
    }
    lines.push_back("");
    lines.push_back("[Information]");

    r->vendor_index = k_no_vendor;
    r->processor_architecture = f.processor_architecture;
    r->physical_cores = f.physical_cores ? f.physical_cores : 1;
    r->logical_threads = f.logical_threads;
    if (f.has_cpuid) {
        char vendor[13] = {};
        std::memcpy(vendor + 0, &f.leaf0.ebx, 4);
        std::memcpy(vendor + 4, &f.leaf0.edx, 4);
        std::memcpy(vendor + 8, &f.leaf0.ecx, 4);
        r->features[0] = f.leaf1.edx;
        r->features[1] = f.leaf1.ecx;
        r->features[2] = f.leaf7.ebx;
        r->features[3] = f.ext1.edx;
        r->features[4] = f.ext1.ecx;
        r->brand_index = f.leaf1.ebx & 0xFF;
        std::string name = NormaliseProcessorBrand(std::string(f.brand, strnlen(f.brand, 48)));
        for (DWORD i = 0; i < 11; ++i)
            if (std::memcmp(vendor, k_vendors[i].text, 12) == 0)
                r->vendor_index = i;
        copy_narrow(r->vendor, sizeof r->vendor, vendor);
        lines.push_back(FormatA("CPU Vendor:      %s", vendor));
        lines.push_back(feature_line(*r));
        DWORD eax = f.leaf1.eax;
        lines.push_back(FormatA("CPU ID:          Type:%02x Family:%02x Model:%02x Stepping:%02x",
                                (eax >> 12) & 3, (eax >> 8) & 15, (eax >> 4) & 15, eax & 15));
        if (name.empty())
            name = compose_processor_name(r->vendor_index, r->brand_index, eax);
        copy_narrow(r->processor_name, sizeof r->processor_name, name);
        lines.push_back(FormatA("CPU Detected:    %s", name.c_str()));
        if (bit(f.leaf1.edx, 4) && f.frequency) {
            r->frequency = f.frequency;
            lines.push_back("CPU Frequency:   " + frequency_text(f.frequency));
        }
    } else if (!f.cpuinfo_model.empty() || !f.cpuinfo_vendor.empty()) {
        // Processors without CPUID: what the kernel says about them.
        copy_narrow(r->vendor, sizeof r->vendor, f.cpuinfo_vendor);
        copy_narrow(r->processor_name, sizeof r->processor_name, f.cpuinfo_model);
        if (!f.cpuinfo_vendor.empty())
            lines.push_back("CPU Vendor:      " + f.cpuinfo_vendor);
        if (!f.cpuinfo_model.empty())
            lines.push_back("CPU Detected:    " + f.cpuinfo_model);
    }
    if (r->logical_processors >= 2 || r->physical_cores >= 2 || r->logical_threads >= 2) {
        std::string prefix = "CPU Number of    ";
        auto add = [&](const char* label, DWORD n) {
            if (n < 2)
                return;
            lines.push_back(prefix + FormatA("%s%d", label, (int)n));
            prefix = std::string(17, ' ');
        };
        add("Physical cores:     ", r->physical_cores);
        add("Logical threads:    ", r->logical_threads);
        add("Logical processors: ", r->logical_processors);
    }

    r->os_flags = f.os_flags;
    std::string os = f.os_name.empty() ? "Unknown OS Version 0.0.0 " : f.os_name;
    std::u16string os_wide = Utf8ToUtf16(os);
    if (os_wide.size() > 255)
        os_wide.resize(255);
    copy_wide(r->os_name, 256, os_wide);
    lines.push_back("OS:              " + Utf16ToUtf8(r->os_name));

    copy_wide(r->user_language, 34, user_language);
    lines.push_back("User Language:   " + Utf16ToUtf8(user_language));

    if (f.memory_valid) {
        r->memory = f.memory;
        lines.push_back("Memory:          " + byte_size_text(f.memory.ullTotalPhys));
    }

    std::string line = "Drive List:     ";
    bool listed = false;
    for (const platform::sysinfo::drive_fact& d : f.drives) {
        if (d.letter < 'A' || d.letter > 'Z')
            continue;
        using namespace platform::sysinfo;
        DWORD& word = r->drives[d.letter - 'A'];
        word |= 0x10000;
        bool fixed = d.type == DRIVE_FIXED_TYPE || d.type == DRIVE_RAMDISK_TYPE;
        if (d.system)
            word |= 2;
        if (d.temporary)
            word |= 4;
        std::string suffix;
        if (d.system)
            suffix += ", system";
        if (d.temporary)
            suffix += ", temporary";
        if (fixed) {
            word |= 1;
            if (d.pagefile) {
                word |= 8;
                suffix += ", pagefile";
            }
        }
        std::string prefix = listed ? std::string(16, ' ') : std::string();
        std::string text;
        switch (d.type) {
        case DRIVE_REMOVABLE_TYPE:
            text = FormatA("%s %c: %s%s", prefix.c_str(), d.letter, d.letter <= 'C' ? "FDD" : "Removable",
                           suffix.c_str());
            break;
        case DRIVE_FIXED_TYPE:
        case DRIVE_RAMDISK_TYPE:
            text = FormatA("%s %c: %s %s [%s] %s(free: %s)%s", prefix.c_str(), d.letter,
                           d.type == DRIVE_FIXED_TYPE ? "HDD" : "RAM Drive", d.file_system.c_str(),
                           d.volume_name.c_str(), byte_size_text(d.total_bytes).c_str(),
                           byte_size_text(d.free_bytes).c_str(), suffix.c_str());
            break;
        case DRIVE_REMOTE_TYPE:
            text = FormatA("%s %c: Remote Drive%s", prefix.c_str(), d.letter, suffix.c_str());
            break;
        case DRIVE_CDROM_TYPE:
            text = FormatA("%s %c: ODD%s", prefix.c_str(), d.letter, suffix.c_str());
            break;
        default:
            text = FormatA("%s %c: Unknown Drive%s", prefix.c_str(), d.letter, suffix.c_str());
            break;
        }
        if (!listed)
            lines.push_back(line + text);
        else
            lines.push_back(text);
        listed = true;
    }
    if (!listed)
        lines.push_back(line);
    return lines;
}

namespace {
SystemInformation g_record{};
std::mutex g_record_mutex;
bool g_record_written = false;
} // namespace

SystemInformation* LogSystemInformation() {
    std::lock_guard<std::mutex> lock(g_record_mutex);
    if (!g_record_written) {
        g_record_written = true;
        platform::sysinfo::system_facts facts = platform::sysinfo::gather();
        WCHAR language[256] = {};
        VerLanguageNameW(GetUserDefaultLangID(), language, 256);
        for (const std::string& line : FormatSystemInformation(facts, std::u16string(language), &g_record))
            quillon::log_print_u8("%s", line.c_str());
    }
    return &g_record;
}

void ForgetSystemInformationForTesting() {
    std::lock_guard<std::mutex> lock(g_record_mutex);
    g_record_written = false;
}
