#include "tests/support/battle/RecordingPresentation.h"

namespace battletest {

PresentationInstaller::PresentationInstaller(std::shared_ptr<RecordingPresentation> link) {
    quillon::battle::set_presentation_maker_for_testing(
        [link](quillon::battle::system_t&) -> std::shared_ptr<quillon::battle::presentation_link_t> {
            return link;
        });
}

PresentationInstaller::~PresentationInstaller() {
    quillon::battle::set_presentation_maker_for_testing(nullptr);
}

} // namespace battletest
