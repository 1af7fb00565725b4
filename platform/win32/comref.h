// Holds one reference to a reference-counted platform object (AddRef/Release style) and releases it when it
// goes; moves, never copies. `out()` hands the slot to a creating call.
#pragma once

template <class T> struct ComRef {
    T* p = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~ComRef() {
        if (p)
            p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};
