// Everything the core does over time is a processing unit: a small step machine that the dispatcher runs one step at a
// time. The units that a step queues all finish before its own unit takes the next step.
#pragma once

#include <cassert>
#include <cstdint>
#include <list>
#include <memory>
#include <utility>

namespace vantor {

class DuelCard;
class DuelEffect;
class DuelGroup;

enum UnitType : uint16_t {
  PROC_ADJUST = 1,
  PROC_TURN = 3,
  PROC_PAUSE = 4,
  PROC_REFRESH_ZONES = 5,
  PROC_SELECT_IDLE_COMMAND = 10,
  PROC_SELECT_EFFECT_YES_NO = 11,
  PROC_SELECT_BATTLE_COMMAND = 12,
  PROC_SELECT_YES_NO = 13,
  PROC_SELECT_OPTION = 14,
  PROC_SELECT_CARD = 15,
  PROC_SELECT_CHAIN = 16,
  PROC_SELECT_UNSELECT_CARD = 17,
  PROC_SELECT_PLACE = 18,
  PROC_SELECT_POSITION = 19,
  PROC_SELECT_TRIBUTE_CARDS = 20,
  PROC_SELECT_COUNTER = 22,
  PROC_SELECT_SUM = 23,
  PROC_SELECT_DISABLE_FIELD = 24,
  PROC_SORT_CARDS = 25,
  PROC_SELECT_RELEASE = 26,
  PROC_SELECT_TRIBUTE = 27,
  PROC_COLLECT_TRIGGERS = 30,
  PROC_QUICK_WINDOW = 31,
  PROC_IDLE_COMMAND = 32,
  PROC_PHASE_WINDOW = 33,
  PROC_BATTLE = 34,
  PROC_CALCULATE_DAMAGE = 35,
  PROC_ADD_CHAIN = 40,
  PROC_SOLVE_CHAIN = 42,
  PROC_RUN_CONTINUOUS = 43,
  PROC_RUN_COST = 44,
  PROC_RUN_OPERATION = 45,
  PROC_RUN_TARGET = 46,
  PROC_DESTROY = 50,
  PROC_RELEASE = 51,
  PROC_SEND_TO = 52,
  PROC_MOVE_TO_FIELD = 53,
  PROC_CHANGE_POSITION = 54,
  PROC_REPLACE_OPERATION = 55,
  PROC_DESTROY_REPLACE = 56,
  PROC_RELEASE_REPLACE = 57,
  PROC_SEND_REPLACE = 58,
  PROC_SUMMON = 60,
  PROC_SPECIAL_SUMMON_RULE = 61,
  PROC_SPECIAL_SUMMON = 62,
  PROC_FLIP_SUMMON = 63,
  PROC_MSET = 64,
  PROC_SSET = 65,
  PROC_SPECIAL_SUMMON_STEP = 66,
  PROC_SSET_GROUP = 67,
  PROC_DRAW = 70,
  PROC_DAMAGE = 71,
  PROC_RECOVER = 72,
  PROC_EQUIP = 73,
  PROC_GET_CONTROL = 74,
  PROC_SWAP_CONTROL = 75,
  PROC_RULE_REMOVAL = 77,
  PROC_ZONE_SHORTAGE = 78,
  PROC_PAY_LP_COST = 80,
  PROC_REMOVE_COUNTER = 81,
  PROC_NEGATE_ATTACK = 82,
  PROC_ACTIVATE_EFFECT = 83,
  PROC_ANNOUNCE_RACE = 110,
  PROC_ANNOUNCE_ATTRIBUTE = 111,
  PROC_ANNOUNCE_CARD = 113,
  PROC_ANNOUNCE_NUMBER = 115,
  PROC_TOSS_DICE = 117,
  PROC_TOSS_COIN = 118,
  PROC_ROCK_PAPER_SCISSORS = 119,
  PROC_CHOOSE_FUSION_MATERIAL = 131,
  PROC_SELECT_SYNCHRO_MATERIAL = 132,
  PROC_SELECT_XYZ_MATERIAL = 139,
  PROC_DISCARD_HAND = 150,
  PROC_DISCARD_DECK = 151,
  PROC_SORT_DECK_TOP = 152,
  PROC_REMOVE_OVERLAY = 160,
};

enum class [[nodiscard]] StepResult{
    kContinue,  // Go on with the following step, or the one given to ContinueAt. A prompt waits for its reply.
    kFinished,
};

// A damage or recover unit that finishes at this step is set aside until the script completes the whole batch, and
// then goes on at kResumedLpStep.
inline constexpr uint16_t kDeferredLpStep = 9;
inline constexpr uint16_t kResumedLpStep = 1;

class ProcessingUnit {
 public:
  explicit ProcessingUnit(UnitType unit_type) : type(unit_type) {}

  // For the queueing function: AddUnit(PROC_DRAW).With(DrawState{...}).StartAt(DrawStep::kRaiseEvents).
  template <typename T>
  ProcessingUnit& With(T state) {
    state_ = std::make_unique<Holder<T>>(std::move(state));
    return *this;
  }
  template <typename StepEnum>
  ProcessingUnit& StartAt(StepEnum first) {
    step = static_cast<uint16_t>(first);
    return *this;
  }

  // The unit's arguments and scratch: one struct of one type, made on first use unless With gave it. It keeps its
  // address and is freed with the unit.
  template <typename T>
  T& State() {
    if (!state_) With(T{});
    assert(dynamic_cast<Holder<T>*>(state_.get()));
    return static_cast<Holder<T>&>(*state_).value;
  }

  template <typename StepEnum>
  StepEnum Step() const {
    return static_cast<StepEnum>(step);
  }
  // Makes `next` the step that runs next.
  template <typename StepEnum>
  StepResult ContinueAt(StepEnum next) {
    next_step = static_cast<uint16_t>(next);
    return StepResult::kContinue;
  }
  // Damage and recovery only: waits for the rest of the batch.
  StepResult SetAside() {
    step = kDeferredLpStep;
    return StepResult::kFinished;
  }

  UnitType type;
  uint16_t step = 0;
  uint16_t next_step = 0;  // The dispatcher presets it to step + 1.
  DuelEffect* effect = nullptr;
  DuelCard* target = nullptr;
  // For a unit whose few plain numbers do not deserve a State.
  int32_t param1 = 0;
  int32_t param2 = 0;

 private:
  struct AnyState {
    virtual ~AnyState() = default;
  };
  template <typename T>
  struct Holder final : AnyState {
    explicit Holder(T state) : value(std::move(state)) {}
    T value;
  };

  std::unique_ptr<AnyState> state_;
};

using UnitList = std::list<ProcessingUnit>;

}  // namespace vantor
