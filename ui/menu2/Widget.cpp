#include "ui/menu2/Widget.h"

#include "ui/menu2/Widgets.h"

#include "qlib/Lock.h"

namespace menu2 {

namespace {

struct serial_ids_t {
    int32_t counter = 0;
    int32_t living = 0;
};
serial_ids_t& serial_ids() {
    static serial_ids_t ids;
    return ids;
}

struct long_cancel_t {
    CriticalSection lock;
    std::weak_ptr<CWidget::CLongCancel> current;
};
long_cancel_t& long_cancel() {
    static long_cancel_t state;
    return state;
}

} // namespace

int32_t AcquireSerialId() {
    CriticalSectionLock lock(GetCriticalSection());
    serial_ids_t& ids = serial_ids();
    ++ids.living;
    return ++ids.counter;
}

void ReleaseSerialId() {
    CriticalSectionLock lock(GetCriticalSection());
    serial_ids_t& ids = serial_ids();
    if (--ids.living <= 0) {
        ids.living = 0;
        ids.counter = 0;
    }
}

CWidget::CWidget(float x, float y) : serialId(AcquireSerialId()), x(x), y(y) {
    CWidgets& registry = CWidgets::GetInstance();
    CriticalSectionLock lock(GetCriticalSection());
    CWidget* front = registry.GetFront();
    group = front ? front->group : 1u;
    registry.groupCounter = group;
    registry.Register(this);
    registry.mousePlacementCountdown = 2;
}

CWidget::~CWidget() {
    CWidgets::GetInstance().Unregister(this);
    ReleaseSerialId();
}

bool CWidget::IsTop() {
    return CWidgets::GetInstance().GetFront() == this;
}

bool CWidget::IsGroupLeader() {
    return CWidgets::GetInstance().IsGroupLeader(this);
}

void CWidget::SetInputEnabled(bool enabled) {
    if (inputEnabled == enabled)
        return;
    inputEnabled = enabled;
    if (enabled)
        CWidgets::GetInstance().FrontFirstEnabled();
}

bool CWidget::BringToFront() {
    return inputEnabled && CWidgets::GetInstance().BringToFront(this);
}

void CWidget::AcquireLongCancel(std::shared_ptr<CLongCancel>& slot, bool acquire) {
    if (!acquire) {
        slot.reset();
        return;
    }
    long_cancel_t& shared = long_cancel();
    CriticalSectionLock lock(shared.lock);
    if (slot)
        return;
    slot = shared.current.lock();
    if (!slot) {
        slot = std::make_shared<CLongCancel>();
        shared.current = slot;
    }
}

void CWidget::ResetLongCancel() {
    long_cancel_t& shared = long_cancel();
    CriticalSectionLock lock(shared.lock);
    if (auto object = shared.current.lock()) {
        object->state = 1;
        object->deadline = std::numeric_limits<double>::infinity();
    }
}

std::shared_ptr<CWidget::CLongCancel> CWidget::CurrentLongCancel() {
    return long_cancel().current.lock();
}

} // namespace menu2
