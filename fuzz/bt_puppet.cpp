// Fuzzes the puppet data reader: any bytes as "btPuppet", then a walk over every record it built.
#include "battle/interface/puppet/event_t.h"
#include "battle/interface/puppet/puppet_loader.h"
#include "fuzz/harness/FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    fuzzharness::ServeAsDataFiles(data, size);
    using namespace quillon::puppet;
    const kind_map_t kinds = load_puppet_data();
    size_t sum = 0;
    for (const auto& [kind, puppets] : kinds)
        for (const auto& [name, record] : puppets) {
            sum += size_t(kind) + size_t(name.length()) + record.locater_names.size() +
                   record.shadow_anchors.size();
            if (record.faces)
                for (const face_entry_t& face : record.faces->faces)
                    sum += face.anime ? face.anime->frames.size() : size_t(face.name.length());
            for (const auto& [motion, anime] : record.motions) {
                sum += size_t(motion.length());
                if (anime->source && anime->source->parts)
                    for (const anime_part_t& part : *anime->source->parts)
                        sum += part.flags + part.count + size_t(part.name.length());
                sum += anime->events.size();
            }
        }
    return sum == size_t(-1) ? 1 : 0;
}
