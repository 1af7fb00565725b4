// One reference-counted base for the platform's interface objects: an atomic count that starts at 1, the object
// destroyed by its own last Release, and QueryInterface answering IUnknown and the listed interface identifiers.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"

#include <atomic>

extern const IID IID_IUnknown;

// Interface is the most derived interface the object implements; Iids are the identifiers QueryInterface
// answers with it besides IID_IUnknown (its own and those of its base interfaces).
template <class Interface, const IID&... Iids>
class ComObject : public Interface {
  public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || ((riid == Iids) || ...)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
        ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    // The current count, for objects whose release rules look at it (read under the caller's own ordering).
    ULONG RefCount() const { return refs_.load(std::memory_order_acquire); }

  private:
    std::atomic<ULONG> refs_{1};
};
