// Fuzzes the saved radar markers: any bytes as the battle's section document and as the "marker" section
// itself, loaded, saved again and loaded back.
#include "battle/interface/actor/markers.h"
#include "data/SectionPrimitives.h"
#include "fuzz/harness/FuzzHarness.h"

#include <cstdlib>
#include <set>

namespace {

using namespace quillon;

std::set<int32_t> round_trip(data::section_t<std::set<int32_t>>& holder,
                             const data::tagged_value_t& sections) {
    std::set<int32_t> loaded = Interface::load_marker_section(holder, sections);
    holder.get();
    auto writer = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
    Interface::save_marker_section(holder, writer);
    data::tagged_bytes_t saved = writer.finish();
    data::parsed_document_t document(saved.data(), saved.size());
    data::section_t<std::set<int32_t>> again("marker");
    if (Interface::load_marker_section(again, document.root()) != holder.get())
        std::abort(); // what was saved reads back as the same set
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    {
        data::parsed_document_t document(data, size);
        data::section_t<std::set<int32_t>> holder("marker");
        round_trip(holder, document.root());
    }
    auto wrapper = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
    wrapper.put_string("marker");
    wrapper.put_binary(data, data + size);
    data::tagged_bytes_t wrapped = wrapper.finish();
    data::parsed_document_t document(wrapped.data(), wrapped.size());
    data::section_t<std::set<int32_t>> holder("marker");
    round_trip(holder, document.root());
    return 0;
}
