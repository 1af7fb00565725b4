// The pre-shared factory: an object is made in one block together with its shared-ownership control block,
// which exists before the object's constructor runs, so the constructor receives its own shared pointer and
// can register weak pointers to itself. The object is destroyed only when its constructor completed.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace quillon::pre_shared {

namespace detail {

// The weak self pointer the factory fills once the object is built.
template <class T> class _has_weak_this_t {
  public:
    std::weak_ptr<T> weak_from_this() const { return weak_this_; }

  protected:
    _has_weak_this_t() = default;
    _has_weak_this_t(const _has_weak_this_t&) {}
    _has_weak_this_t& operator=(const _has_weak_this_t&) { return *this; }
    ~_has_weak_this_t() = default;

    // A class may keep its pointer early (from the constructor's argument); the factory sets it again.
    void set_weak_this(const std::shared_ptr<T>& self) { weak_this_ = self; }

  private:
    template <class U, class S> friend void fill_weak_this(_has_weak_this_t<U>*, const std::shared_ptr<S>&);
    std::weak_ptr<T> weak_this_;
};

template <class U, class S> void fill_weak_this(_has_weak_this_t<U>* base, const std::shared_ptr<S>& self) {
    base->weak_this_ = std::shared_ptr<U>(self, static_cast<U*>(self.get()));
}
template <class S> void fill_weak_this(const volatile void*, const std::shared_ptr<S>&) {}

// The one allocation: the constructed flag and the object's storage.
template <class T> struct block_t {
    bool constructed = false;
    alignas(T) unsigned char storage[sizeof(T)];

    block_t() = default;
    block_t(const block_t&) = delete;
    block_t& operator=(const block_t&) = delete;
    T* object() { return std::launder(reinterpret_cast<T*>(storage)); }
    ~block_t() {
        if (constructed)
            object()->~T();
    }
};

} // namespace detail

// Gives a class shared_from_this over the weak pointer the factory fills.
template <class T> class enable_pre_shared_from_this : public detail::_has_weak_this_t<T> {
  public:
    std::shared_ptr<T> shared_from_this() { return std::shared_ptr<T>(this->weak_from_this()); }
    std::shared_ptr<const T> shared_from_this() const {
        return std::shared_ptr<const T>(this->weak_from_this());
    }

  protected:
    enable_pre_shared_from_this() = default;
    ~enable_pre_shared_from_this() = default;
};

// Makes a T whose constructor takes (const std::shared_ptr<T>& self, args...). When the constructor throws,
// the block is freed without running a destructor and the exception passes on.
template <class T, class... Args> std::shared_ptr<T> make_pre_shared(Args&&... args) {
    auto block = std::make_shared<detail::block_t<T>>();
    std::shared_ptr<T> self(block, reinterpret_cast<T*>(block->storage));
    ::new (static_cast<void*>(block->storage)) T(self, std::forward<Args>(args)...);
    block->constructed = true;
    std::shared_ptr<T> result(block, block->object());
    detail::fill_weak_this(result.get(), result);
    return result;
}

} // namespace quillon::pre_shared
