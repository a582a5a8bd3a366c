#pragma once
// Shared state looked up by type: one object per type, registered once and
// kept until the registry goes away (for the application, the process).
//
// Thread-safety: every member may be called from any thread. The registry
// holds shared pointers; the objects lock what they own themselves.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace brindlow::shell {

class StateRegistry {
 public:
  // Registers `value` as the object of type T. False (and `value` is not
  // kept) when an object of that type is already registered: the first one
  // stays, so a handle held by a thread never goes stale.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return states_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(value))).second;
  }

  // The object of type T, or nullptr when none is registered.
  template <class T>
  std::shared_ptr<T> try_get() const {
    std::lock_guard lock(mutex_);
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

  template <class T>
  bool contains() const {
    std::lock_guard lock(mutex_);
    return states_.count(std::type_index(typeid(T))) != 0;
  }

  // Lets go of every object, for a shell that will run no more. They are
  // destroyed outside the lock, as their ends may look others up.
  void clear() {
    std::unordered_map<std::type_index, std::shared_ptr<void>> gone;
    {
      std::lock_guard lock(mutex_);
      gone.swap(states_);
    }
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace brindlow::shell
