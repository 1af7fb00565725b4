#include "tests/data/SaveFixtures.h"

#include "data/GameState.h"
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "platform/win32/byteorder.h"
#include "qlib/FileName.h"
#include "tests/support/qlib/LogCapture.h"

#include <algorithm>
#include <cstdlib>

namespace savetest {

void SaveFolderTest::SetUp() {
    MasterDataTest::SetUp();
    set_config({});
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    quillon::data::reset_save_state_for_testing();
    testsupport::LogCapture quiet;
    quillon::data::reset_game_state();
}

void SaveFolderTest::TearDown() {
    quillon::data::reset_save_state_for_testing();
    {
        testsupport::LogCapture quiet;
        quillon::data::reset_game_state();
    }
    unsetenv("XDG_DATA_HOME");
    MasterDataTest::TearDown();
}

std::filesystem::path SaveFolderTest::file(int slot, const char16_t* extension) {
    return native(quillon::data::SlotFilePath(slot, extension));
}

std::filesystem::path SaveFolderTest::native(const std::u16string& path) {
    std::string s(path.begin(), path.end());
    std::replace(s.begin(), s.end(), '\\', '/');
    return std::filesystem::path(s);
}

std::vector<uint8_t> SmallBmp(uint32_t width, uint32_t height, uint8_t shade) {
    const uint32_t row = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(54 + size_t(row) * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    put_le_u32(b.data() + 2, uint32_t(b.size()));
    put_le_u32(b.data() + 10, 54);
    put_le_u32(b.data() + 14, 40);
    put_le_u32(b.data() + 18, width);
    put_le_u32(b.data() + 22, height);
    put_le_u16(b.data() + 26, 1);
    put_le_u16(b.data() + 28, 24);
    b[54] = shade;
    return b;
}

} // namespace savetest
