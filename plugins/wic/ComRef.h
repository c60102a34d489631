// Owning references to COM objects, released when they go out of scope.
#pragma once

#include <unknwn.h>

template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { Reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    // For the out-parameter of a creating call; drops what was held.
    T** out()
    {
        Reset();
        return &object_;
    }
    void Reset()
    {
        if (object_ != nullptr) {
            object_->Release();
            object_ = nullptr;
        }
    }

private:
    T* object_ = nullptr;
};
