// Machine facts for the start-up information report (processor, memory, operating system, drives) and the
// memory status query, gathered from Linux sources.
#pragma once

#include "platform/win32/windef.h"

#include <cstdint>
#include <string>
#include <vector>

typedef uint64_t DWORDLONG;

struct MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
};
static_assert(sizeof(MEMORYSTATUSEX) == 64, "MEMORYSTATUSEX layout");

// Physical memory and swap from /proc/meminfo; the virtual figures are those of a 64-bit process. Fails
// (FALSE) when dwLength is not the structure's size or /proc/meminfo cannot be read.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// Processor architecture codes of the system information.
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12

namespace platform::sysinfo {

struct cpuid_regs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Drive types in the numbering of the Windows drive query.
enum drive_type : int {
    DRIVE_UNKNOWN_TYPE = 0,
    DRIVE_REMOVABLE_TYPE = 2,
    DRIVE_FIXED_TYPE = 3,
    DRIVE_REMOTE_TYPE = 4,
    DRIVE_CDROM_TYPE = 5,
    DRIVE_RAMDISK_TYPE = 6,
};

// A mounted file system presented as a drive letter.
struct drive_fact {
    char letter = 0;
    drive_type type = DRIVE_UNKNOWN_TYPE;
    std::string file_system; // "ext4"
    std::string volume_name; // the mount point
    uint64_t total_bytes = 0;
    uint64_t free_bytes = 0;
    bool system = false;    // holds the operating system's root
    bool temporary = false; // holds the temporary folder
    bool pagefile = false;  // holds a swap file
};

struct system_facts {
    bool has_cpuid = false;
    cpuid_regs leaf0, leaf1, leaf7, ext0, ext1;
    char brand[49] = {}; // leaves 0x80000002..4, as read
    // From /proc/cpuinfo when the processor has no CPUID (other architectures).
    std::string cpuinfo_vendor, cpuinfo_model;
    bool masks_valid = false;
    uint64_t process_mask = 0, system_mask = 0;
    uint32_t physical_cores = 1;
    uint32_t logical_threads = 1;
    uint16_t processor_architecture = 0;
    uint32_t frequency = 0; // in units of 10 kHz, 0 when not measured
    uint32_t os_flags = 0;  // bit 0 Vista or later ... bit 5 Windows 11 or later
    std::string os_name;    // UTF-8
    bool memory_valid = false;
    MEMORYSTATUSEX memory{};
    std::vector<drive_fact> drives;
};

// Runs CPUID where the processor has it.
bool cpuid_supported();
cpuid_regs cpuid(uint32_t leaf, uint32_t subleaf = 0);

// "vendor_id"/"CPU implementer" and "model name"/"Processor" of /proc/cpuinfo text.
void parse_cpuinfo(const std::string& text, std::string* vendor, std::string* model);

// Time-stamp counter rate over about half a millisecond on the lowest processor of the mask, in 10 kHz units.
uint32_t measure_frequency(uint64_t process_mask);

// PRETTY_NAME of os-release text, the machine in parentheses and the kernel release, joined by spaces.
std::string compose_os_name(const std::string& os_release, const std::string& machine,
                            const std::string& release);

// Values of /proc/meminfo text in bytes (MemTotal, MemAvailable or MemFree, SwapTotal, SwapFree).
bool parse_meminfo(const std::string& text, MEMORYSTATUSEX* status);

// Drives from /proc/self/mounts text: the root, block-device file systems, remote file systems and the file
// system holding the temporary folder, lettered from C in mount order; sizes through statvfs.
std::vector<drive_fact> drives_from_mounts(const std::string& mounts, const std::string& swaps,
                                           const std::string& temp_folder, bool query_sizes);

// Everything above for this machine.
system_facts gather();

} // namespace platform::sysinfo

// The folders of the system's libraries. There is no separate folder of 32-bit libraries here:
// GetSystemWow64DirectoryW fails with ERROR_CALL_NOT_IMPLEMENTED, as on a 32-bit system. The system folder is
// a folder of names only, in which the libraries the program stands in for (the shader compiler
// "D3DCompiler_43.dll") count as present files; GetFileAttributesW answers for it.
UINT GetSystemWow64DirectoryW(LPWSTR buffer, UINT size);
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
// The attributes of a path inside the system folder (INVALID_FILE_ATTRIBUTES with the last error set for a
// name that is not there); false for any other path.
bool SystemFolderAttributes(LPCWSTR path, DWORD* attributes);
// Tests: lets a library of the system folder be missing (or present again).
void SetSystemLibraryMissingForTesting(LPCWSTR name, bool missing);
