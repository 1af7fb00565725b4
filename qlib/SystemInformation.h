// The start-up description of the machine: the program-wide SystemInformation record and its log block.
#pragma once

#include "platform/win32/sysinfo.h"
#include "platform/windows.h"

#include <string>
#include <vector>

// One program-wide record, zero until the first LogSystemInformation call.
struct SystemInformation {
    DWORD size;        // sizeof(SystemInformation), 888
    DWORD features[5]; // CPUID leaf 1 EDX, ECX; leaf 7 EBX; leaf 0x80000001 EDX, ECX
    DWORD frequency;   // 10 kHz units, 0 when not measured
    DWORD brand_index; // low byte of leaf 1 EBX
    char vendor[16];
    char processor_name[64];
    DWORD logical_processors;
    DWORD physical_cores;
    DWORD logical_threads;
    DWORD vendor_index; // row of the vendor table, 11 when none matches
    DWORD processor_architecture;
    DWORD
    os_flags; // bit 0 Vista or later, 1 Windows 7, 2 Windows 8, 3 Windows 8.1, 4 Windows 10, 5 Windows 11
    WCHAR os_name[256];
    WCHAR user_language[34];
    MEMORYSTATUSEX memory;
    // A to Z: low half bit 0 fixed or RAM drive, bit 1 system, bit 2 temporary, bit 3 page file;
    // high half bit 0 present.
    DWORD drives[26];
};
static_assert(sizeof(SystemInformation) == 888, "SystemInformation layout");

#define SYSINFO_OS_VISTA 0x01u
#define SYSINFO_OS_WIN7 0x02u
#define SYSINFO_OS_WIN8 0x04u
#define SYSINFO_OS_WIN81 0x08u
#define SYSINFO_OS_WIN10 0x10u
#define SYSINFO_OS_WIN11 0x20u

// Fills the record from the facts and returns the lines of the "[Information]" block (the first line empty),
// as they stand in the log.
std::vector<std::string> FormatSystemInformation(const platform::sysinfo::system_facts& facts,
                                                 const std::u16string& user_language,
                                                 SystemInformation* record);

// Trims white space at both ends and cuts each inner run of white space to its last character.
std::string NormaliseProcessorBrand(const std::string& brand);

// The first call gathers the facts, fills the record and writes the block to the log; every call returns
// the record.
SystemInformation* LogSystemInformation();
// Test seam: the next LogSystemInformation call gathers and writes the block again, as a new run's first
// call would; the record stays where it is.
void ForgetSystemInformationForTesting();
