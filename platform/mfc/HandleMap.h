// The handle maps: from a window, device context, drawing object or menu handle to the
// class library object that stands for it. A permanent entry belongs to an object the
// program made and attached; it is shared by all threads. A temporary object is made on
// demand for a handle without one, belongs to the thread that asked, and lives until
// that thread's next idle time (or DeleteTemporaries); callers must not keep it.
#pragma once

#include <windows.h>

#include <mutex>
#include <unordered_map>

namespace platform::mfc {

// Temporary objects are released only while no message of the thread is being handled:
// AfxCallWndProc and the message pump hold this count up for the handler's duration.
int& TempMapLockCount();

template <class Object, class Handle> class HandleMap {
public:
    // Makes the temporary object for a handle; Release detaches and deletes one.
    using Make = Object* (*)(Handle);
    using Release = void (*)(Object*);

    HandleMap(Make make, Release release) : make_(make), release_(release) {}

    Object* LookupPermanent(Handle handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = permanent_.find(handle);
        return found != permanent_.end() ? found->second : nullptr;
    }
    // False when the handle already has a permanent object.
    bool SetPermanent(Handle handle, Object* object)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return permanent_.emplace(handle, object).second;
    }
    void RemovePermanent(Handle handle, Object* object)
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = permanent_.find(handle);
        if (found != permanent_.end() && found->second == object)
            permanent_.erase(found);
    }
    Object* LookupTemporary(Handle handle)
    {
        auto found = Temporaries().objects.find(handle);
        return found != Temporaries().objects.end() ? found->second : nullptr;
    }
    // The permanent object, else this thread's temporary one (made now if needed).
    Object* FromHandle(Handle handle)
    {
        if (handle == nullptr)
            return nullptr;
        if (Object* object = LookupPermanent(handle))
            return object;
        TemporaryStore& store = Temporaries();
        store.release = release_;
        Object*& slot = store.objects[handle];
        if (slot == nullptr)
            slot = make_(handle);
        return slot;
    }
    void DeleteTemporaries()
    {
        TemporaryStore& store = Temporaries();
        auto objects = std::move(store.objects);
        store.objects.clear();
        for (auto& entry : objects)
            release_(entry.second);
    }

private:
    struct TemporaryStore {
        std::unordered_map<Handle, Object*> objects;
        Release release = nullptr;
        ~TemporaryStore()
        {
            if (release != nullptr)
                for (auto& entry : objects)
                    release(entry.second);
        }
    };
    static TemporaryStore& Temporaries()
    {
        thread_local TemporaryStore store;
        return store;
    }

    Make make_;
    Release release_;
    std::mutex lock_;
    std::unordered_map<Handle, Object*> permanent_;  // guarded by lock_
};

}  // namespace platform::mfc
