#include "data/KeyedStreams.h"

namespace quillon::data {

keyed_streams_t& keyed_streams() {
    static keyed_streams_t streams;
    return streams;
}

} // namespace quillon::data
