// What cards, effects and groups have in common: scripts hold handles to them, and the handles may outlive them.
#pragma once

#include <cstdint>

struct lua_State;

namespace vantor {

class DuelInstance;
class ScriptObject;

enum class ObjectKind : uint8_t { kCard, kEffect, kGroup };

// A reference into the interpreter's registry; 0 for none.
using ScriptRef = int32_t;

// The payload of a script's handle. Scripts can change their own metatables and globals, but not this.
struct ScriptHandle {
  ScriptObject* object;  // Null once the object is deleted.
  ObjectKind kind;
  // The object's place in the order in which the core made those of its kind. Kept when the object goes, so that a
  // stale handle is still ordered and written as it was.
  uint64_t serial;
};

// The handle at a stack index; null when the value is none. A stale handle has a kind but no object.
const ScriptHandle* ToScriptHandle(lua_State* state, int index);

// Deleting an effect or a group takes it out of the game but leaves its memory with the duel, so a pointer left behind
// in an event or a card's reason is harmless: it finds an inert object, which scripts receive as nil. The memory of a
// group is used again only once the records that point at it are gone, as they count themselves on it.
class ScriptObject {
 public:
  ScriptObject(const ScriptObject&) = delete;
  ScriptObject& operator=(const ScriptObject&) = delete;

  ObjectKind object_kind() const { return kind_; }
  bool IsDeleted() const { return script_ref == 0; }

  DuelInstance& duel;
  ScriptRef script_ref = 0;  // The object's one handle.
  // Whether its handle has been given to a script of the duel's course, which may keep it: one that never was is seen
  // by no script, whatever the host's questions were given.
  mutable bool handed_out = false;

 protected:
  ScriptObject(DuelInstance& owner, ObjectKind kind) : duel(owner), kind_(kind) {}
  ~ScriptObject() = default;

 private:
  friend class ScriptHost;
  friend class WeakObject;

  ScriptHandle* handle_ = nullptr;
  uint32_t generation_ = 0;  // Counts deletions: the memory of temporary groups is used again.
  ObjectKind kind_;
};

// Remembers an object that may be deleted meanwhile, such as an effect's label object.
class WeakObject {
 public:
  WeakObject() = default;
  WeakObject(ScriptObject* object) : object_(object), generation_(object ? object->generation_ : 0) {}

  // Null when there is no object, or no longer.
  ScriptObject* get() const {
    return object_ && object_->generation_ == generation_ && !object_->IsDeleted() ? object_ : nullptr;
  }
  // The object, deleted or not, that `get` looks at: it has to stay for `get` to find it deleted.
  const ScriptObject* pointee() const { return object_; }
  // Also null for an object of another kind than `Object` (DuelCard, DuelEffect or DuelGroup).
  template <typename Object>
  Object* As() const {
    ScriptObject* object = get();
    return object && object->object_kind() == Object::kKind ? static_cast<Object*>(object) : nullptr;
  }

 private:
  ScriptObject* object_ = nullptr;
  uint32_t generation_ = 0;
};

}  // namespace vantor
