// The saved form of a battle object for tests: the bytes an object writes (or a tagged document written from
// JSON), kept together with the document read back from them.
#pragma once

#include "qlib/qdlDeserialize.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon::battle::unit {
class object_t;
}

namespace battletest {

class SavedForm {
  public:
    // What the object's save writes into one open object.
    explicit SavedForm(const quillon::battle::unit::object_t& object);
    // Bytes as they stand.
    explicit SavedForm(std::vector<uint8_t> bytes);
    // A document written from JSON (testsupport::tagged_from_json).
    static SavedForm FromJson(const std::string& json);
    SavedForm(SavedForm&&) = default;
    SavedForm& operator=(SavedForm&&) = default;

    const std::vector<uint8_t>& bytes() const { return *bytes_; }
    quillon::data::tagged_value_t root() const { return doc_.root(); }

  private:
    void Read();
    std::unique_ptr<std::vector<uint8_t>> bytes_; // the document points into them
    quillon::data::tagged_document_t doc_;
};

} // namespace battletest
