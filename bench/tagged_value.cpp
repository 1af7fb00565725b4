// Decoding and encoding a 5 MB tagged-value document (plain and with a string pool), and the same data as
// MessagePack (msgpack-c).
#include "bench/BenchFigure.h"
#include "platform/win32/heapwarm.h"
#include "platform/win32/memory.h"
#include "qlib/qdlDeserialize.h"

#include <benchmark/benchmark.h>
#include <msgpack.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace bench_tagged_value {

using namespace quillon::data;

namespace {

// Both sides allocate their trees and buffers afresh in every iteration, with the heap thresholds the
// program runs with; the reader keeps its node table between documents itself.
const bool heap_kept = platform::KeepFreedMemoryForReuse();

// Faults in as much heap as the program's start-up does and leaves it free, as the program's heap is: the
// writers' buffers then grow in pages already in place whichever benchmarks ran before. Without it a
// buffer past the mapping threshold was warm heap after some benchmarks and a mapping faulted in page by
// page after others (about a thousand small faults for a 5 MB document, several times the writing itself
// on some virtual machines), and either side could get either.
void warm_heap() {
    platform::HeapPrefault(size_t(48) << 20).ReleaseWhenFaultedIn();
}

// Records shaped like game-state sections: an object per record with ids, rates, flags and names.
constexpr int record_count = 60000;

std::string name_of(int i) {
    return "unit_" + std::to_string(i % 977) + "_name";
}

tagged_bytes_t write_tagged(bool pool = false) {
    auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
    if (pool)
        root.attach_pool();
    for (int i = 0; i < record_count; ++i) {
        auto rec = root.begin_child(tagged_writer_t::object);
        rec.put_string("id");
        rec.write_int(i * 37 - 100000);
        rec.put_string("rate");
        rec.write_double(i * 0.37);
        rec.put_string("alive");
        rec.write_bool(i % 3 != 0);
        rec.put_string("name");
        std::string name = name_of(i);
        rec.put_string(name.c_str(), int(name.size()));
        rec.put_string("stats");
        auto stats = rec.begin_child(tagged_writer_t::array);
        for (int k = 0; k < 6; ++k)
            stats.write_int(int32_t((i * (k + 3)) % 70000));
    }
    return root.finish();
}

// The keys go out as the writer's do, from constant text (no string made for each).
template <size_t N> void pack_key(msgpack::packer<msgpack::sbuffer>& pk, const char (&key)[N]) {
    pk.pack_str(uint32_t(N - 1));
    pk.pack_str_body(key, uint32_t(N - 1));
}

void write_msgpack(msgpack::sbuffer& out) {
    msgpack::packer<msgpack::sbuffer> pk(out);
    pk.pack_array(record_count);
    for (int i = 0; i < record_count; ++i) {
        pk.pack_map(5);
        pack_key(pk, "id");
        pk.pack(int32_t(i * 37 - 100000));
        pack_key(pk, "rate");
        pk.pack(i * 0.37);
        pack_key(pk, "alive");
        pk.pack(i % 3 != 0);
        pack_key(pk, "name");
        pk.pack(name_of(i));
        pack_key(pk, "stats");
        pk.pack_array(6);
        for (int k = 0; k < 6; ++k)
            pk.pack(int32_t((i * (k + 3)) % 70000));
    }
}

const std::vector<uint8_t>& tagged_document(bool pool) {
    static std::vector<uint8_t> docs[2];
    std::vector<uint8_t>& doc = docs[pool];
    if (doc.empty())
        doc = write_tagged(pool).to_vector();
    return doc;
}

const msgpack::sbuffer& msgpack_document() {
    static msgpack::sbuffer doc = [] {
        msgpack::sbuffer out;
        write_msgpack(out);
        return out;
    }();
    return doc;
}

// Decode, then walk every record and read its id.
int64_t tagged_decode_walk(const std::vector<uint8_t>& doc, uint32_t& records) {
    const uint8_t* cursor = doc.data();
    tagged_document_t document = deserialize(cursor, doc.data() + doc.size(), false);
    int64_t sum = 0;
    for (tagged_value_t rec : document.root())
        sum += rec.find("id")->as_int64();
    records = document.root().size();
    return sum;
}

// The same work as tagged_decode_walk, done the way msgpack-c does it best, so that the figure compares
// like with like:
// - our reader copies no text: its strings and keys refer into the document. msgpack-c's unpack copies
//   every string into its zone unless a reference function says otherwise, so this one keeps them all
//   by reference into the buffer (the buffer outlives the handle here, as the document does ours);
// - `find` compares a key in place and stops at the first member that matches; so does this walk, on the
//   key's bytes, without making a string of each key;
// - the id is read with the same check of its type (`as` throws where our as_int64 falls back).
bool keep_by_reference(msgpack::type::object_type, std::size_t, void*) {
    return true;
}

int64_t msgpack_decode_walk(const msgpack::sbuffer& doc) {
    msgpack::object_handle handle = msgpack::unpack(doc.data(), doc.size(), keep_by_reference);
    const msgpack::object& root = handle.get();
    int64_t sum = 0;
    for (uint32_t i = 0; i < root.via.array.size; ++i) {
        const msgpack::object_map& rec = root.via.array.ptr[i].via.map;
        for (uint32_t k = 0; k < rec.size; ++k) {
            const msgpack::object& key = rec.ptr[k].key;
            if (key.type == msgpack::type::STR && key.via.str.size == 2 &&
                std::memcmp(key.via.str.ptr, "id", 2) == 0) {
                sum += rec.ptr[k].val.as<int64_t>();
                break;
            }
        }
    }
    return sum;
}

// Both decodes run nine repetitions whatever the command line asks: on a busy machine the medians of three
// moved their ratio between 1.8 and 3.4 from one run of the program to the next.
constexpr int kDecodeRepetitions = 9;

// Every benchmark first runs its work once untimed, so that the heap holds the memory it needs.

// Arg 1 reads the document written with a string pool.
void BM_TaggedDecode(benchmark::State& state) {
    const auto& doc = tagged_document(state.range(0) != 0);
    uint32_t records = 0;
    benchmark::DoNotOptimize(tagged_decode_walk(doc, records));
    for (auto _ : state)
        benchmark::DoNotOptimize(tagged_decode_walk(doc, records));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
    state.counters["doc_MB"] = double(doc.size()) / 1e6;
    state.counters["records"] = double(records);
}
BENCHMARK(BM_TaggedDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(kDecodeRepetitions);

void BM_TaggedEncode(benchmark::State& state) {
    size_t size = 0;
    warm_heap();
    write_tagged();
    for (auto _ : state) {
        tagged_bytes_t out = write_tagged();
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_TaggedEncode)->Unit(benchmark::kMillisecond);

void BM_MsgpackDecode(benchmark::State& state) {
    const auto& doc = msgpack_document();
    benchmark::DoNotOptimize(msgpack_decode_walk(doc));
    for (auto _ : state)
        benchmark::DoNotOptimize(msgpack_decode_walk(doc));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
    state.counters["doc_MB"] = double(doc.size()) / 1e6;
}
BENCHMARK(BM_MsgpackDecode)->Unit(benchmark::kMillisecond)->Repetitions(kDecodeRepetitions);

void BM_MsgpackEncode(benchmark::State& state) {
    size_t size = 0;
    warm_heap();
    {
        msgpack::sbuffer out;
        write_msgpack(out);
    }
    for (auto _ : state) {
        msgpack::sbuffer out;
        write_msgpack(out);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_MsgpackEncode)->Unit(benchmark::kMillisecond);

} // namespace

BENCH_FIGURE("tagged documents: decode + walk vs msgpack-c", "BM_TaggedDecode/0", "BM_MsgpackDecode", 2.0);
BENCH_FIGURE("tagged documents: decode + walk (string pool) vs msgpack-c", "BM_TaggedDecode/1",
             "BM_MsgpackDecode", 2.0);
BENCH_FIGURE("tagged documents: writer vs msgpack-c's packer", "BM_TaggedEncode", "BM_MsgpackEncode", 1.0);

} // namespace bench_tagged_value
