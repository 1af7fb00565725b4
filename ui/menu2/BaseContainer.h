// The registry template of the menu framework: items stamped by the walk in progress, a revision raised by
// every change, and walks that start over after a change, so that an item inserted or removed by the item
// being processed neither breaks the walk nor gets processed twice.
#pragma once

#include "ui/menu2/MenuLock.h"

#include <algorithm>
#include <cstdint>
#include <deque>

namespace menu2 {

// The ordering that keeps registration order.
struct no_operate_t {
    template <class A, class B> bool operator()(const A&, const B&) const { return false; }
    static constexpr bool sorts = false;
};

// Raises a counter that must never read 0: -1 wraps to 1.
inline int32_t NextStamp(int32_t value) {
    int32_t next = int32_t(uint32_t(value) + 1u);
    return next == 0 ? 1 : next;
}

template <class Item, class Order> class CBaseContainer {
  public:
    struct Element {
        Item item;
        int32_t stamp;
    };

    CBaseContainer() = default;
    virtual ~CBaseContainer() = default;
    CBaseContainer(const CBaseContainer&) = delete;
    CBaseContainer& operator=(const CBaseContainer&) = delete;

    virtual void Inserted(const Item&) {}
    virtual void Removed(const Item&) {}
    virtual void Reordered() {}

    // Puts the item at the front (visited first); false for an empty item or one already present.
    bool Add(const Item& item) {
        CriticalSectionLock lock(GetCriticalSection());
        if (!item || Find(item) != elements_.end())
            return false;
        elements_.push_front({item, 0});
        needsSort_ = true;
        revision_ = NextStamp(revision_);
        Inserted(item);
        return true;
    }
    // Takes the item out; nothing when it is absent.
    void Remove(const Item& item) {
        CriticalSectionLock lock(GetCriticalSection());
        auto it = Find(item);
        if (it == elements_.end())
            return;
        Item removed = it->item;
        elements_.erase(it);
        revision_ = NextStamp(revision_);
        Removed(removed);
    }
    bool Contains(const Item& item) {
        CriticalSectionLock lock(GetCriticalSection());
        return Find(item) != elements_.end();
    }
    size_t Size() const { return elements_.size(); }
    bool Empty() const { return elements_.empty(); }
    int32_t Revision() const { return revision_; }
    // Asks for a sort before the next walk or lookup.
    void Invalidate() { needsSort_ = true; }

    // Visits every item once, front to back (or back to front), under the menu lock; starts over after a
    // change made while processing, skipping the items already stamped by this walk.
    template <class F> void Walk(F&& process, bool backwards = false) {
        CriticalSectionLock lock(GetCriticalSection());
        pass_ = NextStamp(pass_);
        const int32_t pass = pass_;
        for (;;) {
            SortIfNeeded();
            const int32_t revision = revision_;
            bool restarted = false;
            const size_t n = elements_.size();
            for (size_t k = 0; k < n; ++k) {
                Element& e = elements_[backwards ? n - 1 - k : k];
                if (!e.item || e.stamp == pass)
                    continue;
                e.stamp = pass;
                Item item = e.item;
                process(item);
                SortIfNeeded();
                if (revision_ != revision) {
                    restarted = true;
                    break;
                }
            }
            if (!restarted)
                return;
        }
    }
    // Visits the items in order with no stamps (lookups); stops when `f` answers true and returns that item.
    template <class F> Item FindIf(F&& f, bool backwards = false) {
        CriticalSectionLock lock(GetCriticalSection());
        SortIfNeeded();
        const size_t n = elements_.size();
        for (size_t k = 0; k < n; ++k) {
            const Element& e = elements_[backwards ? n - 1 - k : k];
            if (e.item && f(e.item))
                return e.item;
        }
        return Item();
    }
    const std::deque<Element>& Elements() {
        SortIfNeeded();
        return elements_;
    }

  protected:
    void SortIfNeeded() {
        if (!needsSort_)
            return;
        needsSort_ = false;
        if constexpr (!std::is_same_v<Order, no_operate_t>) {
            Order less;
            if (!std::is_sorted(elements_.begin(), elements_.end(),
                                [&](const Element& a, const Element& b) { return less(a.item, b.item); })) {
                std::stable_sort(elements_.begin(), elements_.end(),
                                 [&](const Element& a, const Element& b) { return less(a.item, b.item); });
                revision_ = NextStamp(revision_);
            }
        }
        Reordered();
    }
    typename std::deque<Element>::iterator Find(const Item& item) {
        return std::find_if(elements_.begin(), elements_.end(),
                            [&](const Element& e) { return e.item == item; });
    }

    std::deque<Element> elements_;
    int32_t pass_ = 0;
    int32_t revision_ = 1;
    bool needsSort_ = false;
};

// An object that wants the frame time; it registers itself (usually in its constructor) and leaves the
// registry in its destructor.
class CAdvancable {
  public:
    virtual void Advance(double dt) = 0;
    virtual ~CAdvancable();
};

class CAdvancables : public CBaseContainer<CAdvancable*, no_operate_t> {
  public:
    static CAdvancables& Instance();
    // Advance(dt) of every member once, most recently registered first.
    void AdvanceAll(double dt);
};

} // namespace menu2
