// The arguments of a call into a script, typed by what C++ value they are made from.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/script/object.h"

namespace vantor {

struct RaisedEvent;

// The kinds of script values, for call arguments and for the libraries' argument checks.
enum ScriptParamKind : uint8_t {
  SPARAM_INT = 1,
  SPARAM_STRING = 2,
  SPARAM_CARD = 4,
  SPARAM_GROUP = 8,
  SPARAM_EFFECT = 16,
  SPARAM_FUNCTION = 32,
  SPARAM_BOOLEAN = 64,
  SPARAM_INDEX = 128,
};

// As an argument: the function behind a reference, nil for 0.
struct FunctionParam {
  ScriptRef function;
};
// As an argument: a copy of a value on the stack of the script call in progress.
struct StackParam {
  int index;
};

struct ScriptParam {
  ScriptParam() = default;
  // Scripts receive every integer as signed 32 bits.
  template <std::integral Integer>
  ScriptParam(Integer integer) : kind(SPARAM_INT), value(static_cast<int32_t>(integer)) {}
  ScriptParam(bool flag) : kind(SPARAM_BOOLEAN), value(flag) {}
  ScriptParam(const char* string) : kind(SPARAM_STRING), text(string) {}
  ScriptParam(FunctionParam param) : kind(SPARAM_FUNCTION), value(param.function) {}
  ScriptParam(StackParam param) : kind(SPARAM_INDEX), value(param.index) {}
  ScriptParam(std::nullptr_t) : kind(SPARAM_CARD), object(nullptr) {}
  // A card, an effect or a group; nil when it is null or deleted.
  template <typename Object>
  requires std::same_as<const decltype(Object::kParamKind), const ScriptParamKind> ScriptParam(const Object* pointer)
      : kind(Object::kParamKind), object(pointer) {}
  // Keeps any other pointer, such as one to a class that is only declared, from passing as a boolean.
  ScriptParam(const void*) = delete;

  ScriptParamKind kind;
  union {
    int32_t value;
    const ScriptObject* object;
    const char* text;
  };
};

using ScriptParams = std::span<const ScriptParam>;

// The arguments of one call, gathered on the stack. A RaisedEvent stands for the six values that scripts know it by:
// its cards, event player, value, reason effect, reason and reason player.
template <typename... Args>
class ScriptArgs {
 public:
  explicit ScriptArgs(const Args&... args) { (Add(args), ...); }
  operator ScriptParams() const { return {params_.data(), count_}; }

 private:
  template <typename Arg>
  static constexpr size_t kWidth = std::same_as<Arg, RaisedEvent> ? 6 : 1;

  template <typename Arg>
  void Add(const Arg& arg) {
    if constexpr (std::same_as<Arg, RaisedEvent>) {
      Add(arg.cards.get());
      Add(arg.event_player);
      Add(arg.value);
      Add(arg.reason_effect);
      Add(arg.reason);
      Add(arg.reason_player);
    } else {
      params_[count_++] = ScriptParam(arg);
    }
  }

  std::array<ScriptParam, (kWidth<Args> + ... + 0)> params_;
  size_t count_ = 0;
};

}  // namespace vantor
