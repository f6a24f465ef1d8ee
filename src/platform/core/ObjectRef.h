// ObjectRef<T>: a reference to a GameObject or a Component that notices when
// its target is destroyed. get() returns nullptr from the moment destroy() is
// called on the target, on its object or on any ancestor (the target still
// exists until the end of the frame, but reads as gone, like the finders), and
// after it is freed, even if a new object takes its address.
//
// Keep one wherever a component holds another across frames (a pressed widget,
// the focus, a follow target); a raw pointer is fine within one call.
// Copying and comparing are a few words; get() reads one table entry and walks
// the target's ancestors.
//
//   ObjectRef<Text> label = obj->getComponent<Text>();
//   if (Text* t = label.get()) t->setText("Ready");
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "platform/core/GameObject.h"

// T may be incomplete where an ObjectRef<T> member is declared.
template <class T>
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(T* target) : ptr_(target) {
        static_assert(std::is_base_of_v<Component, std::remove_const_t<T>> ||
                          std::is_same_v<GameObject, std::remove_const_t<T>>,
                      "ObjectRef holds a GameObject or a Component");
        if (target) {
            const detail::LifeSlot& s = target->lifeSlot_;
            index_ = s.index();
            generation_ = s.generation();
        }
    }
    // A reference to a derived component converts to one to its base.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    ObjectRef(const ObjectRef<U>& other)
        : ptr_(other.ptr_), index_(other.index_), generation_(other.generation_) {}

    // The target, or nullptr once it is destroyed (or was never set).
    T* get() const {
        if (!ptr_ || !detail::LifeSlot::alive(index_, generation_)) return nullptr;
        return goneInHierarchy(ptr_) ? nullptr : ptr_;
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        assert(p && "ObjectRef: the referenced object was destroyed");
        return p;
    }
    T& operator*() const { return *operator->(); }

    // Was set to something that has since been destroyed.
    bool expired() const { return ptr_ && !get(); }
    void reset() { *this = ObjectRef(); }

    // Same target (the same object, not just the same address).
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) {
        return a.ptr_ == b.ptr_ && a.index_ == b.index_ && a.generation_ == b.generation_;
    }
    // A destroyed target equals nullptr; a live one equals its pointer.
    friend bool operator==(const ObjectRef& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const ObjectRef& a, const T* p) { return a.get() == p; }

    size_t hash() const {
        return std::hash<const void*>()(ptr_) ^ (static_cast<size_t>(generation_) * 0x9E3779B97F4A7C15ull);
    }

private:
    template <class U>
    friend class ObjectRef;

    static bool goneInHierarchy(const GameObject* o) {
        for (; o; o = o->parent())
            if (o->isDestroyed()) return true;
        return false;
    }
    static bool goneInHierarchy(const Component* c) {
        return c->destroyed_ || goneInHierarchy(c->owner_);
    }

    T* ptr_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;  // 0 never matches a live slot
};

template <class T>
struct std::hash<ObjectRef<T>> {
    size_t operator()(const ObjectRef<T>& r) const { return r.hash(); }
};
