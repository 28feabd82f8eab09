// The enabled instances of one renderer-side component type, in no particular order. A component
// adds itself in OnEnable and removes itself in OnDisable, so RenderSystem never walks the
// scene tree. Main thread only.
#pragma once
#include <cstddef>
#include <vector>

namespace eng {

template <class T>
class RenderRegistry {
 public:
  static void Add(T* item, size_t& slot) {
    slot = Items().size();
    Items().push_back(item);
  }
  // Swap-remove: the moved item learns its new slot.
  static void Remove(T* item, size_t& slot) {
    auto& items = Items();
    if (slot >= items.size() || items[slot] != item) return;
    items[slot] = items.back();
    items[slot]->RegistrySlot() = slot;
    items.pop_back();
    slot = size_t(-1);
  }
  static const std::vector<T*>& All() { return Items(); }

 private:
  static std::vector<T*>& Items() {
    static std::vector<T*> items;
    return items;
  }
};

}  // namespace eng
