#include "tests/support/battle/SavedForm.h"

#include "battle/unit/object_t.h"
#include "qlib/qdlTaggedWriter.h"
#include "tests/support/qlib/DataFixtures.h"

namespace battletest {

SavedForm::SavedForm(const quillon::battle::unit::object_t& object)
    : bytes_(std::make_unique<std::vector<uint8_t>>()) {
    quillon::data::tagged_writer_t root =
        quillon::data::tagged_writer_t::begin_root(quillon::data::tagged_writer_t::object);
    object.save(root);
    root.finish(*bytes_);
    Read();
}

SavedForm::SavedForm(std::vector<uint8_t> bytes)
    : bytes_(std::make_unique<std::vector<uint8_t>>(std::move(bytes))) {
    Read();
}

SavedForm SavedForm::FromJson(const std::string& json) {
    const std::string bytes = testsupport::tagged_from_json(json);
    return SavedForm(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void SavedForm::Read() {
    const uint8_t* cursor = bytes_->data();
    doc_ = quillon::data::deserialize(cursor, cursor + bytes_->size(), false);
}

} // namespace battletest
