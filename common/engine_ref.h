// One reference to an object that the 3D engine counts references of, dropped when its holder goes.
#pragma once

#include <memory>

namespace vantor {

struct DropReference {
  template <typename T>
  void operator()(T* object) const {
    object->drop();
  }
};

// Made directly from the result of a `create...` call, whose reference it takes over.
template <typename T>
using EngineRef = std::unique_ptr<T, DropReference>;

// Takes a new reference to an object that something else holds. Null stays null.
template <typename T>
EngineRef<T> Grab(T* object) {
  if (object) object->grab();
  return EngineRef<T>(object);
}

}  // namespace vantor
