// The information block is made from machine facts line by line, and the record keeps what others read.
#include "qlib/SystemInformation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "qlib/log.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"

#include "platform/win32/wstring.h"

namespace SystemInformation_test {

using namespace platform::sysinfo;

namespace {

void set_vendor(system_facts& f, const char* text) {
    std::memcpy(&f.leaf0.ebx, text + 0, 4);
    std::memcpy(&f.leaf0.edx, text + 4, 4);
    std::memcpy(&f.leaf0.ecx, text + 8, 4);
}

uint32_t bits(std::initializer_list<int> list) {
    uint32_t v = 0;
    for (int b : list)
        v |= 1u << b;
    return v;
}

system_facts desktop() {
    system_facts f;
    f.has_cpuid = true;
    set_vendor(f, "GenuineIntel");
    f.leaf1.eax = 0x000906EA;
    f.leaf1.ebx = 0x00100800;
    f.leaf1.edx = bits({0, 4, 23, 25, 26});
    f.leaf1.ecx = bits({0, 9, 12, 19, 20, 28});
    f.leaf7.ebx = bits({3, 5, 8});
    f.ext0.eax = 0x80000008;
    f.ext1.edx = bits({29});
    std::strcpy(f.brand, "  Intel(R)  Core(TM) i7   ");
    f.masks_valid = true;
    f.process_mask = f.system_mask = 0xFF;
    f.physical_cores = 4;
    f.logical_threads = 8;
    f.frequency = 360000;
    f.os_flags = 0x1F;
    f.os_name = "Debian GNU/Linux 12 (bookworm) (x86_64) 6.1.0";
    f.memory_valid = true;
    f.memory.dwLength = sizeof(MEMORYSTATUSEX);
    f.memory.ullTotalPhys = 16ull << 30;
    drive_fact c;
    c.letter = 'C';
    c.type = DRIVE_FIXED_TYPE;
    c.file_system = "ext4";
    c.volume_name = "/";
    c.total_bytes = 100ull << 30;
    c.free_bytes = (51ull << 30) / 2;
    c.system = c.temporary = c.pagefile = true;
    drive_fact d;
    d.letter = 'D';
    d.type = DRIVE_CDROM_TYPE;
    f.drives = {c, d};
    return f;
}

} // namespace

TEST(SystemInformationTest, DesktopFactsGiveTheExactBlock) {
    SystemInformation r;
    std::vector<std::string> lines = FormatSystemInformation(desktop(), u"English (United States)", &r);
    std::vector<std::string> expected = {
        "",
        "[Information]",
        "CPU Vendor:      GenuineIntel",
        "CPU Feature:     FPU TimeStamp MMX SSE4.2 AVX2 BMI2 FMA Intel64 ",
        "CPU ID:          Type:00 Family:06 Model:0e Stepping:0a",
        "CPU Detected:    Intel(R) Core(TM) i7",
        "CPU Frequency:   3.60GHz",
        "CPU Number of    Physical cores:     4",
        "                 Logical threads:    8",
        "                 Logical processors: 8",
        "OS:              Debian GNU/Linux 12 (bookworm) (x86_64) 6.1.0",
        "User Language:   English (United States)",
        "Memory:          16.00GB",
        "Drive List:      C: HDD ext4 [/] 100.00GB(free: 25.50GB), system, temporary, pagefile",
        "                 D: ODD",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(r.size, 888u);
    EXPECT_EQ(r.vendor_index, 0u);
    EXPECT_STREQ(r.vendor, "GenuineIntel");
    EXPECT_STREQ(r.processor_name, "Intel(R) Core(TM) i7");
    EXPECT_EQ(r.features[0], desktop().leaf1.edx);
    EXPECT_EQ(r.features[2], desktop().leaf7.ebx);
    EXPECT_EQ(r.features[3], desktop().ext1.edx);
    EXPECT_EQ(r.brand_index, 0u);
    EXPECT_EQ(r.frequency, 360000u);
    EXPECT_EQ(r.logical_processors, 8u);
    EXPECT_EQ(r.physical_cores, 4u);
    EXPECT_EQ(r.os_flags, 0x1Fu);
    EXPECT_EQ(std::u16string(r.os_name), u"Debian GNU/Linux 12 (bookworm) (x86_64) 6.1.0");
    EXPECT_EQ(std::u16string(r.user_language), u"English (United States)");
    EXPECT_EQ(r.memory.ullTotalPhys, 16ull << 30);
    EXPECT_EQ(r.drives[2], 0x1000Fu);
    EXPECT_EQ(r.drives[3], 0x10000u);
    EXPECT_EQ(r.drives[4], 0u);
}

TEST(SystemInformationTest, SingleProcessorMachineWritesNoCountLineAndComposesTheName) {
    system_facts f;
    f.has_cpuid = true;
    set_vendor(f, "AuthenticAMD");
    f.leaf1.eax = 0x0580; // family 5, model 8
    f.os_name = "Linux";
    SystemInformation r;
    std::vector<std::string> lines = FormatSystemInformation(f, u"Japanese (Japan)", &r);
    std::vector<std::string> expected = {
        "",
        "[Information]",
        "CPU Vendor:      AuthenticAMD",
        "CPU Feature:     ",
        "CPU ID:          Type:00 Family:05 Model:08 Stepping:00",
        "CPU Detected:    AMD K6-2 Processor",
        "OS:              Linux",
        "User Language:   Japanese (Japan)",
        "Drive List:     ",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(r.logical_processors, 1u);
    EXPECT_EQ(r.frequency, 0u);
}

TEST(SystemInformationTest, ProcessorNamesFromTheTables) {
    struct {
        const char* vendor;
        uint32_t eax, brand_index;
        const char* name;
    } cases[] = {
        {"GenuineIntel", 0x0680, 0, "Intel PentiumIII or Xeon or Celeron Processor"},
        {"GenuineIntel", 0x0680, 2, "Intel PentiumIII Processor"},
        {"GenuineIntel", 0x2680, 2, "Intel PentiumIII Dual Processor"},
        {"GenuineIntel", 0x0640, 0, "Intel PentiumII or Celeron or Xeon Processor"}, // next model up
        {"CyrixInstead", 0x1440, 0, "Cyrix MediaGX OverDrive Processor"},
        {"Weird CPU   ", 0x0520, 0, " Unknown Processor (Type:00 Family:5, Model:2)"},
        {"GenuineIntel", 0x0F30, 0, "Intel  Unknown Processor (Type:00 Family:15, Model:3)"},
    };
    for (auto c : cases) {
        system_facts f;
        f.has_cpuid = true;
        set_vendor(f, c.vendor);
        f.leaf1.eax = c.eax;
        f.leaf1.ebx = c.brand_index;
        SystemInformation r;
        FormatSystemInformation(f, u"", &r);
        EXPECT_STREQ(r.processor_name, c.name) << c.vendor << " " << c.eax;
    }
}

TEST(SystemInformationTest, AmdFeatureNamesAndFrequencyInMegahertz) {
    system_facts f;
    f.has_cpuid = true;
    set_vendor(f, "AuthenticAMD");
    f.leaf1.edx = bits({4, 23, 26});
    f.ext1.edx = bits({22, 29, 31});
    f.ext1.ecx = bits({6, 16});
    f.frequency = 99950;
    SystemInformation r;
    std::vector<std::string> lines = FormatSystemInformation(f, u"", &r);
    EXPECT_EQ(lines[3], "CPU Feature:     TimeStamp MMX(AMD) SSE4A FMA4 3DNow! ");
    EXPECT_EQ(lines[6], "CPU Frequency:   999.50MHz");
}

TEST(SystemInformationTest, BrandTextIsTrimmedAndInnerBlankRunsShrink) {
    EXPECT_EQ(NormaliseProcessorBrand("   AMD  Ryzen\t 7   "), "AMD Ryzen 7");
    EXPECT_EQ(NormaliseProcessorBrand("    "), "");
    EXPECT_EQ(NormaliseProcessorBrand("x"), "x");
}

TEST(SystemInformationTest, RemovableAndRemoteDrivesAndThePageFileOnlyOnFixedDrives) {
    system_facts f;
    drive_fact a;
    a.letter = 'A';
    a.type = DRIVE_REMOVABLE_TYPE;
    drive_fact e;
    e.letter = 'E';
    e.type = DRIVE_REMOVABLE_TYPE;
    e.pagefile = true;
    drive_fact n;
    n.letter = 'N';
    n.type = DRIVE_REMOTE_TYPE;
    n.temporary = true;
    drive_fact u;
    u.letter = 'U';
    f.drives = {a, e, n, u};
    SystemInformation r;
    std::vector<std::string> lines = FormatSystemInformation(f, u"", &r);
    std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Drive List:      A: FDD", "                 E: Removable",
                                              "                 N: Remote Drive, temporary",
                                              "                 U: Unknown Drive"}));
    EXPECT_EQ(r.drives['E' - 'A'], 0x10000u);
    EXPECT_EQ(r.drives['N' - 'A'], 0x10004u);
}

TEST(SystemInformationTest, ThisMachineFillsThePlausibleRecordAndWritesTheBlockOnce) {
    testsupport::TempDir dir;
    testsupport::ScopedProgramRun run;
    std::u16string log_path = Utf8ToUtf16((dir.path() / "info.log").string());
    quillon::LOG::SetLogFileNameForTesting(log_path.c_str());
    SystemInformation* r = LogSystemInformation();
    LogSystemInformation();
    quillon::LOG::SetLogFileNameForTesting(u"");
    const std::string log = testsupport::ReadLogFile(dir.path() / "info.log");
    EXPECT_EQ(log.rfind("\r\n[Information]\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("\r\nOS:              "), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nMemory:          "), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nDrive List:      C: "), std::string::npos) << log;
    EXPECT_EQ(log.find("[Information]", 5), std::string::npos) << "written once";
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->size, 888u);
    EXPECT_GE(r->logical_threads, 1u);
    EXPECT_NE(r->os_name[0], 0);
    EXPECT_EQ(LogSystemInformation(), r);
}

} // namespace SystemInformation_test
