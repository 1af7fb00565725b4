#include "tests/support/battle/RecordingOrders.h"

#include <cstdio>

namespace battletest {

namespace {

std::string hex(int32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", uint32_t(id));
    return text;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

} // namespace

void RecordingOrders::tell_actions(bool hidden) {
    lines.push_back(hidden ? "tell hidden" : "tell seen");
}

void RecordingOrders::hide(const quillon::battle::unit::hide_order_t& order) {
    lines.push_back("hide " + hex(order.unit_id) + " level " + number(order.level) + " chain " +
                    hex(order.chain_unit_id) + " flag " + (order.flag ? "1" : "0") + " keep " +
                    (order.keeps_second_flag ? "1" : "0"));
    cells.push_back(order.cell);
}

void RecordingOrders::show(int32_t unit_id, std::shared_ptr<int32_t> token) {
    lines.push_back("show " + hex(unit_id));
    tokens.push_back(std::move(token));
}

void RecordingOrders::waited_discard(std::shared_ptr<int32_t> token, double seconds) {
    lines.push_back("wait " + number(seconds));
    tokens.push_back(std::move(token));
}

void RecordingOrders::discard(std::shared_ptr<int32_t> cell, int32_t chain_unit_id) {
    lines.push_back("discard chain " + hex(chain_unit_id));
    cells.push_back(cell);
}

void RecordingBuilder::hides(int32_t unit_id, double level, std::weak_ptr<int32_t>) {
    lines.push_back("hides " + hex(unit_id) + " level " + number(level));
}

void RecordingBuilder::show(int32_t unit_id, std::shared_ptr<int32_t>) {
    lines.push_back("show " + hex(unit_id));
}

void RecordingBuilder::timed_discard(std::shared_ptr<int32_t>) {
    lines.push_back("timed discard");
}

void RecordingBuilder::discard(std::shared_ptr<int32_t>) {
    lines.push_back("discard");
}

} // namespace battletest
