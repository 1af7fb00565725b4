// Machine facts from CPUID, the time-stamp counter, /proc, /sys, os-release, uname and statvfs.
#include "platform/win32/sysinfo.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define VELMORRA_HAVE_CPUID 1
#else
#define VELMORRA_HAVE_CPUID 0
#endif

#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace {

std::string read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The Windows x64 user address space, so callers that size caches by it see a 64-bit process.
constexpr DWORDLONG k_total_virtual = 0x7FFFFFFE0000ull;

uint64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// Octal escapes (\040 for a blank) of /proc/self/mounts fields.
std::string unescape_mount_field(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit((unsigned char)s[i + 1]) &&
            std::isdigit((unsigned char)s[i + 2]) && std::isdigit((unsigned char)s[i + 3])) {
            out.push_back(char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool path_under(const std::string& path, const std::string& mount) {
    if (mount == "/")
        return !path.empty() && path[0] == '/';
    return path.compare(0, mount.size(), mount) == 0 &&
           (path.size() == mount.size() || path[mount.size()] == '/');
}

} // namespace

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX))
        return FALSE;
    if (!platform::sysinfo::parse_meminfo(read_text("/proc/meminfo"), status))
        return FALSE;
    // Address space in use by this process: the first field of statm, in pages.
    unsigned long long pages = 0;
    std::istringstream statm(read_text("/proc/self/statm"));
    statm >> pages;
    uint64_t used = pages * uint64_t(sysconf(_SC_PAGESIZE));
    status->ullAvailVirtual = used < k_total_virtual ? k_total_virtual - used : 0;
    return TRUE;
}

namespace platform::sysinfo {

bool cpuid_supported() {
#if VELMORRA_HAVE_CPUID
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

cpuid_regs cpuid(uint32_t leaf, uint32_t subleaf) {
    cpuid_regs r;
#if VELMORRA_HAVE_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    r.eax = a;
    r.ebx = b;
    r.ecx = c;
    r.edx = d;
#else
    (void)leaf;
    (void)subleaf;
#endif
    return r;
}

void parse_cpuinfo(const std::string& text, std::string* vendor, std::string* model) {
    std::istringstream in(text);
    std::string line;
    vendor->clear();
    model->clear();
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = trim(line.substr(0, colon));
        std::string value = trim(line.substr(colon + 1));
        if (vendor->empty() && (key == "vendor_id" || key == "CPU implementer"))
            *vendor = value;
        else if (model->empty() && (key == "model name" || key == "Processor" || key == "cpu model"))
            *model = value;
    }
}

uint32_t measure_frequency(uint64_t process_mask) {
#if VELMORRA_HAVE_CPUID
    // Bind to one processor so both counters are read on the same core; put the old binding back after.
    cpu_set_t previous;
    CPU_ZERO(&previous);
    bool bound = false;
    if (process_mask && sched_getaffinity(0, sizeof previous, &previous) == 0) {
        int lowest = __builtin_ctzll(process_mask);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(lowest, &one);
        bound = sched_setaffinity(0, sizeof one, &one) == 0;
        sched_yield();
    }
    unsigned a, b, c, d;
    uint64_t t0 = now_ns();
    __cpuid(0, a, b, c, d);
    uint64_t c0 = __rdtsc();
    uint64_t t1, c1;
    do {
        t1 = now_ns();
        c1 = __rdtsc();
    } while (t1 - t0 < 500000);
    if (bound)
        sched_setaffinity(0, sizeof previous, &previous);
    uint64_t elapsed_us = (t1 - t0) / 1000;
    if (elapsed_us == 0 || c1 <= c0)
        return 0;
    // counts per microsecond x 100 = units of 10 kHz
    uint64_t value = (c1 - c0) * 100 / elapsed_us;
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(value);
#else
    (void)process_mask;
    return 0;
#endif
}

std::string compose_os_name(const std::string& os_release, const std::string& machine,
                            const std::string& release) {
    std::string pretty, name, version;
    std::istringstream in(os_release);
    std::string line;
    auto value_of = [](const std::string& v) {
        std::string s = trim(v);
        if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
            s = s.substr(1, s.size() - 2);
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 1 < s.size())
                ++i;
            out.push_back(s[i]);
        }
        return out;
    };
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = trim(line.substr(0, eq));
        if (key == "PRETTY_NAME")
            pretty = value_of(line.substr(eq + 1));
        else if (key == "NAME")
            name = value_of(line.substr(eq + 1));
        else if (key == "VERSION")
            version = value_of(line.substr(eq + 1));
    }
    if (pretty.empty()) {
        pretty = name;
        if (!version.empty())
            pretty += (pretty.empty() ? "" : " ") + version;
    }
    if (pretty.empty())
        pretty = "Linux";
    std::string out = pretty;
    if (!machine.empty())
        out += " (" + machine + ")";
    if (!release.empty())
        out += " " + release;
    return out;
}

bool parse_meminfo(const std::string& text, MEMORYSTATUSEX* status) {
    std::istringstream in(text);
    std::string line;
    uint64_t total = 0, available = 0, free_ = 0, buffers = 0, cached = 0, swap_total = 0, swap_free = 0;
    bool have_total = false, have_available = false;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        uint64_t kb = std::strtoull(line.c_str() + colon + 1, nullptr, 10);
        uint64_t bytes = kb * 1024;
        if (key == "MemTotal")
            total = bytes, have_total = true;
        else if (key == "MemAvailable")
            available = bytes, have_available = true;
        else if (key == "MemFree")
            free_ = bytes;
        else if (key == "Buffers")
            buffers = bytes;
        else if (key == "Cached")
            cached = bytes;
        else if (key == "SwapTotal")
            swap_total = bytes;
        else if (key == "SwapFree")
            swap_free = bytes;
    }
    if (!have_total || total == 0)
        return false;
    if (!have_available)
        available = free_ + buffers + cached;
    available = std::min(available, total);
    status->dwLength = sizeof(MEMORYSTATUSEX);
    status->dwMemoryLoad = DWORD((total - available) * 100 / total);
    status->ullTotalPhys = total;
    status->ullAvailPhys = available;
    status->ullTotalPageFile = total + swap_total;
    status->ullAvailPageFile = available + std::min(swap_free, swap_total);
    status->ullTotalVirtual = k_total_virtual;
    status->ullAvailVirtual = k_total_virtual;
    status->ullAvailExtendedVirtual = 0;
    return true;
}

std::vector<drive_fact> drives_from_mounts(const std::string& mounts, const std::string& swaps,
                                           const std::string& temp_folder, bool query_sizes) {
    struct mount_entry {
        std::string device, point, type;
    };
    std::vector<mount_entry> entries;
    std::istringstream in(mounts);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        mount_entry e;
        if (!(fields >> e.device >> e.point >> e.type))
            continue;
        e.device = unescape_mount_field(e.device);
        e.point = unescape_mount_field(e.point);
        // A later mount on the same point hides the earlier one.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const mount_entry& m) { return m.point == e.point; }),
                      entries.end());
        entries.push_back(e);
    }

    auto holder_of = [&](const std::string& path) -> int {
        int best = -1;
        for (size_t i = 0; i < entries.size(); ++i)
            if (path_under(path, entries[i].point) &&
                (best < 0 || entries[i].point.size() > entries[size_t(best)].point.size()))
                best = int(i);
        return best;
    };

    static const std::set<std::string> remote = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "afs"};
    int temp_holder = temp_folder.empty() ? -1 : holder_of(temp_folder);
    std::set<int> swap_holders;
    {
        std::istringstream s(swaps);
        std::string l;
        std::getline(s, l); // header
        while (std::getline(s, l)) {
            std::istringstream f(l);
            std::string file, type;
            if (f >> file >> type && type == "file")
                swap_holders.insert(holder_of(unescape_mount_field(file)));
        }
    }

    std::vector<drive_fact> drives;
    char letter = 'C';
    for (size_t i = 0; i < entries.size() && letter <= 'Z'; ++i) {
        const mount_entry& e = entries[i];
        bool is_remote = remote.count(e.type) != 0;
        bool is_block = e.device.rfind("/dev/", 0) == 0 && e.type != "squashfs";
        bool wanted = e.point == "/" || is_block || is_remote || int(i) == temp_holder;
        if (!wanted)
            continue;
        if (query_sizes && !is_remote) {
            // Containers bind single files from a block device; only folders are drives. Remote file systems
            // are never touched: a server that does not answer would hang the start-up.
            struct stat st {};
            if (stat(e.point.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        drive_fact d;
        d.letter = letter++;
        d.file_system = e.type;
        d.volume_name = e.point;
        if (is_remote)
            d.type = DRIVE_REMOTE_TYPE;
        else if (e.type == "iso9660" || e.type == "udf" || e.device.rfind("/dev/sr", 0) == 0)
            d.type = DRIVE_CDROM_TYPE;
        else if (e.type == "tmpfs" || e.type == "ramfs")
            d.type = DRIVE_RAMDISK_TYPE;
        else
            d.type = DRIVE_FIXED_TYPE;
        d.system = e.point == "/";
        d.temporary = int(i) == temp_holder;
        d.pagefile = swap_holders.count(int(i)) != 0;
        if (query_sizes && (d.type == DRIVE_FIXED_TYPE || d.type == DRIVE_RAMDISK_TYPE)) {
            struct statvfs vfs {};
            if (statvfs(e.point.c_str(), &vfs) == 0) {
                d.total_bytes = uint64_t(vfs.f_blocks) * vfs.f_frsize;
                d.free_bytes = uint64_t(vfs.f_bavail) * vfs.f_frsize;
            }
        }
        drives.push_back(d);
    }
    return drives;
}

namespace {

uint64_t online_mask() {
    // "/sys/devices/system/cpu/online" holds ranges such as "0-3,6".
    std::string text = trim(read_text("/sys/devices/system/cpu/online"));
    uint64_t mask = 0;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        int lo = 0, hi = 0;
        if (std::sscanf(part.c_str(), "%d-%d", &lo, &hi) == 2) {
        } else if (std::sscanf(part.c_str(), "%d", &lo) == 1) {
            hi = lo;
        } else {
            continue;
        }
        for (int c = lo; c <= hi && c < 64; ++c)
            if (c >= 0)
                mask |= 1ull << c;
    }
    if (!mask) {
        long n = sysconf(_SC_NPROCESSORS_ONLN);
        mask = n >= 64 ? ~0ull : (n > 0 ? (1ull << n) - 1 : 1);
    }
    return mask;
}

uint32_t count_physical_cores() {
    std::set<std::pair<std::string, std::string>> cores;
    long n = sysconf(_SC_NPROCESSORS_CONF);
    for (long c = 0; c < n && c < 4096; ++c) {
        std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(c) + "/topology/";
        std::string core = trim(read_text((base + "core_id").c_str()));
        if (core.empty())
            continue;
        cores.insert({trim(read_text((base + "physical_package_id").c_str())), core});
    }
    return cores.empty() ? 1u : uint32_t(cores.size());
}

uint16_t architecture_of(const std::string& machine) {
    if (machine == "x86_64")
        return PROCESSOR_ARCHITECTURE_AMD64;
    if (machine == "aarch64" || machine == "arm64")
        return PROCESSOR_ARCHITECTURE_ARM64;
    if (machine.rfind("arm", 0) == 0)
        return PROCESSOR_ARCHITECTURE_ARM;
    return PROCESSOR_ARCHITECTURE_INTEL;
}

} // namespace

system_facts gather() {
    system_facts f;
    cpu_set_t set;
    CPU_ZERO(&set);
    f.system_mask = online_mask();
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int c = 0; c < 64; ++c)
            if (CPU_ISSET(c, &set))
                f.process_mask |= 1ull << c;
        f.masks_valid = true;
    }

    f.has_cpuid = cpuid_supported();
    if (f.has_cpuid) {
        f.leaf0 = cpuid(0);
        f.leaf1 = cpuid(1);
        f.leaf7 = cpuid(7, 0);
        f.ext0 = cpuid(0x80000000u);
        if (f.ext0.eax >= 0x80000001u)
            f.ext1 = cpuid(0x80000001u);
        if (f.ext0.eax >= 0x80000004u) {
            for (uint32_t i = 0; i < 3; ++i) {
                cpuid_regs r = cpuid(0x80000002u + i);
                std::memcpy(f.brand + i * 16 + 0, &r.eax, 4);
                std::memcpy(f.brand + i * 16 + 4, &r.ebx, 4);
                std::memcpy(f.brand + i * 16 + 8, &r.ecx, 4);
                std::memcpy(f.brand + i * 16 + 12, &r.edx, 4);
            }
            f.brand[48] = 0;
        }
    } else {
        parse_cpuinfo(read_text("/proc/cpuinfo"), &f.cpuinfo_vendor, &f.cpuinfo_model);
    }
    f.physical_cores = count_physical_cores();
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    f.logical_threads = online > 0 ? uint32_t(online) : 1;

    utsname u{};
    std::string machine, release;
    if (uname(&u) == 0) {
        machine = u.machine;
        release = u.release;
    }
    f.processor_architecture = architecture_of(machine);
    if (f.has_cpuid && (f.leaf1.edx & (1u << 4)))
        f.frequency = measure_frequency(f.masks_valid ? f.process_mask : 0);

    // The program treats the system as the newest Windows generation it knows before 11.
    f.os_flags = 0x1F;
    std::string os_release = read_text("/etc/os-release");
    if (os_release.empty())
        os_release = read_text("/usr/lib/os-release");
    f.os_name = compose_os_name(os_release, machine, release);

    f.memory.dwLength = sizeof(MEMORYSTATUSEX);
    f.memory_valid = GlobalMemoryStatusEx(&f.memory) != FALSE;

    const char* tmp = std::getenv("TMPDIR");
    f.drives = drives_from_mounts(read_text("/proc/self/mounts"), read_text("/proc/swaps"),
                                  tmp && *tmp ? tmp : "/tmp", true);
    return f;
}

} // namespace platform::sysinfo
