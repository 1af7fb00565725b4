#include "tests/support/qlib/ProgramFolder.h"

#include "qlib/FileName.h"
#include "tests/support/platform/PictureFixtures.h"

#include <cstdlib>

namespace testsupport {

ProgramFolder::ProgramFolder() {
    if (const char* old = std::getenv("VELMORRA_PROGRAM_DIR")) {
        saved_ = old;
        hadSaved_ = true;
    }
    setenv("VELMORRA_PROGRAM_DIR", dir_.path().c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
}

ProgramFolder::~ProgramFolder() {
    if (hadSaved_)
        setenv("VELMORRA_PROGRAM_DIR", saved_.c_str(), 1);
    else
        unsetenv("VELMORRA_PROGRAM_DIR");
}

void ProgramFolder::Write(const std::string& relative, const std::string& bytes) {
    dir_.write(relative, bytes);
}

void ProgramFolder::Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
    dir_.write(relative, std::string(bytes.begin(), bytes.end()));
}

void ProgramFolder::Picture(const std::string& relative, uint32_t w, uint32_t h, uint32_t argb) {
    dir_.write(relative, imagefixtures::FlatPicture(d3dxpic::FileKind::Png, w, h, argb,
                                                    d3dxpic::PixelFormat::A8R8G8B8));
}

} // namespace testsupport
