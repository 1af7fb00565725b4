// Golden floors: for fixed seeds, every mode and three parameter rows (the built-in row and two demo rows),
// the floor picture with its block picture, the links, the graph, a few routes and the saved image, against
// the references in tests/battle/golden (VELMORRA_UPDATE_GOLDEN=1 writes them anew).
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace floor_golden_test {

using namespace quillon::stratum;

namespace {

class FloorGoldenTest : public floortest::FloorTest {};

std::string describe(floor_t& floor, quillon::horizontal_t<int32_t> room_size) {
    std::ostringstream out;
    out << "room size " << room_size.x << " x " << room_size.y << "\n";
    for (const std::string& line : floor.dump_lines())
        out << line << "\n";
    out << "links\n";
    for (const auto& [key, link] : floor.links) {
        out << link.room_a << " " << link.room_b << " " << link.cell_a << " " << link.cell_b << ":";
        for (grid_no c : link.cells)
            out << " " << c;
        out << "\n";
    }
    out << "graph\n";
    for (const auto& [from, targets] : floor.graph)
        for (const auto& [to, edge] : targets)
            out << from << " " << to << " " << edge.cost << (edge.path ? " corridor" : " room") << "\n";
    out << "routes\n";
    auto corner = [&](int32_t room) {
        const grid_rect b = floor.room_bounds(room);
        return cell_index(b.low);
    };
    // Each route again with the middle cell of its first corridor blocked.
    for (int32_t room = 1; room < floor.room_count; ++room) {
        const std::vector<grid_no> route = floor.find_route(corner(0), corner(room));
        std::vector<grid_no> blocked;
        for (size_t i = 0; i + 1 < route.size() && blocked.empty(); ++i) {
            auto from = floor.graph.find(route[i]);
            if (from == floor.graph.end() || !from->second.count(route[i + 1]))
                continue; // an edge of the route's own ends
            const std::vector<grid_no>* path = from->second.at(route[i + 1]).path;
            if (path)
                blocked.push_back((*path)[path->size() / 2]);
        }
        out << "0 -> " << room << ":";
        for (grid_no c : route)
            out << " " << c;
        out << "\n0 -> " << room << " avoiding";
        for (grid_no c : blocked)
            out << " " << c;
        out << ":";
        for (grid_no c : floor.find_route(corner(0), corner(room), blocked))
            out << " " << c;
        out << "\n";
    }
    return out.str();
}

} // namespace

TEST_F(FloorGoldenTest, FloorsOfFixedSeedsMatchTheirReferences) {
    const struct {
        const char* name;
        floor_seed_t seed;
    } seeds[] = {
        {"zero", floor_seed_t{}},
        {"one", floortest::seed_of(1, 0, 0, 0)},
        {"a", floortest::seed_of(0x9E3779B9u, 0x7F4A7C15u, 0xF39CC060u, 0x5CEDC834u)},
        {"b", floortest::seed_of(0xDEADBEEFu, 0x01234567u, 0x89ABCDEFu, 0xCAFEF00Du)},
    };
    const struct {
        const char* name;
        uint32_t key;
        bool demo;
    } rows[] = {{"default", 0, false}, {"demo1", 1, true}, {"demo3", 3, true}};
    testsupport::LogCapture quiet;
    for (const auto& row : rows) {
        if (row.demo)
            rooms.set_demo_rows();
        else
            rooms.set_records({});
        for (const auto& seed : seeds)
            for (int32_t mode = 0; mode < 3; ++mode) {
                const std::string name =
                    std::string("floor_") + row.name + "_" + seed.name + "_m" + std::to_string(mode);
                quillon::horizontal_t<int32_t> size{-1, -1};
                ASSERT_TRUE(make_floor(seed.seed, nullptr, nullptr, mode, row.key, &size)) << name;
                floor_t& floor = *held_floor();
                floortest::ExpectGoldenText(name + ".txt", describe(floor, size));
                std::vector<uint8_t> image;
                floor.map.WriteImage(image);
                floortest::ExpectGoldenBytes(name + ".bin", image);
                release_floor();
            }
    }
}

} // namespace floor_golden_test
