// Machine facts: parsing of the Linux sources, and a plausible picture of this machine.
#include "platform/win32/sysinfo.h"

#include <gtest/gtest.h>

namespace sysinfo_test {

using namespace platform::sysinfo;

TEST(SysInfoTest, OsNameJoinsPrettyNameMachineAndRelease) {
    EXPECT_EQ(compose_os_name("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                              "x86_64", "6.1.0-18-amd64"),
              "Debian GNU/Linux 12 (bookworm) (x86_64) 6.1.0-18-amd64");
    EXPECT_EQ(compose_os_name("NAME=Alpine\nVERSION=3.19\n", "aarch64", ""), "Alpine 3.19 (aarch64)");
    EXPECT_EQ(compose_os_name("", "", ""), "Linux");
}

TEST(SysInfoTest, MeminfoGivesBytesAndLoad) {
    MEMORYSTATUSEX m{};
    ASSERT_TRUE(parse_meminfo("MemTotal:       16000000 kB\nMemFree:  1000 kB\nMemAvailable:    4000000 kB\n"
                              "SwapTotal:       2000000 kB\nSwapFree:        1000000 kB\n",
                              &m));
    EXPECT_EQ(m.dwLength, 64u);
    EXPECT_EQ(m.ullTotalPhys, 16000000ull * 1024);
    EXPECT_EQ(m.ullAvailPhys, 4000000ull * 1024);
    EXPECT_EQ(m.dwMemoryLoad, 75u);
    EXPECT_EQ(m.ullTotalPageFile, 18000000ull * 1024);
    EXPECT_EQ(m.ullAvailPageFile, 5000000ull * 1024);
    EXPECT_GT(m.ullTotalVirtual, 0x9FFFFFFFull);
    EXPECT_FALSE(parse_meminfo("garbage", &m));
}

TEST(SysInfoTest, CpuinfoFallbackReadsVendorAndModel) {
    std::string vendor, model;
    parse_cpuinfo("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU\n"
                  "processor\t: 1\nvendor_id\t: Other\n",
                  &vendor, &model);
    EXPECT_EQ(vendor, "GenuineIntel");
    EXPECT_EQ(model, "Intel(R) Xeon(R) CPU");
}

TEST(SysInfoTest, DrivesFromMountsLetterTheRealFileSystems) {
    const char* mounts = "overlay / overlay rw 0 0\n"
                         "proc /proc proc rw 0 0\n"
                         "tmpfs /dev/shm tmpfs rw 0 0\n"
                         "/dev/sda1 /home ext4 rw 0 0\n"
                         "/dev/sr0 /media/cd\\040rom iso9660 ro 0 0\n"
                         "server:/share /mnt/share nfs4 rw 0 0\n"
                         "tmpfs /tmp tmpfs rw 0 0\n"
                         "/dev/loop3 /snap/core/1 squashfs ro 0 0\n";
    const char* swaps =
        "Filename Type Size Used Priority\n/home/swapfile file 1024 0 -2\n/dev/sda2 partition 1 0 -3\n";
    std::vector<drive_fact> d = drives_from_mounts(mounts, swaps, "/tmp/work", false);
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0].letter, 'C');
    EXPECT_EQ(d[0].volume_name, "/");
    EXPECT_EQ(d[0].file_system, "overlay");
    EXPECT_EQ(d[0].type, DRIVE_FIXED_TYPE);
    EXPECT_TRUE(d[0].system);
    EXPECT_FALSE(d[0].temporary);
    EXPECT_EQ(d[1].volume_name, "/home");
    EXPECT_TRUE(d[1].pagefile);
    EXPECT_EQ(d[2].volume_name, "/media/cd rom");
    EXPECT_EQ(d[2].type, DRIVE_CDROM_TYPE);
    EXPECT_EQ(d[3].type, DRIVE_REMOTE_TYPE);
    EXPECT_EQ(d[4].letter, 'G');
    EXPECT_EQ(d[4].type, DRIVE_RAMDISK_TYPE);
    EXPECT_TRUE(d[4].temporary);
}

TEST(SysInfoTest, ThisMachineGivesAPlausiblePicture) {
    system_facts f = gather();
    EXPECT_GE(f.logical_threads, 1u);
    EXPECT_GE(f.physical_cores, 1u);
    EXPECT_LE(f.physical_cores, f.logical_threads);
    EXPECT_TRUE(f.memory_valid);
    EXPECT_GT(f.memory.ullTotalPhys, 64ull << 20);
    EXPECT_FALSE(f.os_name.empty());
    ASSERT_FALSE(f.drives.empty());
    EXPECT_EQ(f.drives[0].letter, 'C');
    EXPECT_GT(f.drives[0].total_bytes, 0u);
    if (f.has_cpuid) {
        EXPECT_NE(f.leaf0.ebx, 0u);
        if (f.leaf1.edx & (1u << 4)) {
            // Between 100 MHz and 10 GHz in units of 10 kHz.
            EXPECT_GT(f.frequency, 10000u);
            EXPECT_LT(f.frequency, 1000000u);
        }
    } else {
        EXPECT_EQ(f.frequency, 0u);
    }
}

} // namespace sysinfo_test
