#include "tests/support/battle/RecordingPresentation.h"

namespace battletest {

void RecordingPresentation::RunPushed() {
    std::vector<Pushed> run;
    run.swap(pushed);
    for (Pushed& p : run)
        if (p.callback)
            p.callback();
}

PresentationInstaller::PresentationInstaller(std::shared_ptr<RecordingPresentation> link) {
    quillon::battle::set_presentation_maker(
        [link](quillon::battle::system_t&) -> std::shared_ptr<quillon::battle::presentation_link_t> {
            return link;
        });
}

PresentationInstaller::~PresentationInstaller() {
    quillon::battle::set_presentation_maker(nullptr);
}

} // namespace battletest
