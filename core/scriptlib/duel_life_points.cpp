// The `Duel` functions that read and change life points.
#include "core/constants/messages.h"
#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

void SetLP(ScriptCall& call, PlayerArg player, AnyArg amount) {
  // The amount is converted once, so the stored life points and the message carry the same number.
  const int32_t life_points = ReadAmount(call, amount);
  call.field().players[player].lp = life_points;
  call.duel.Write(DMSG_LP_SET).U8(player).I32(life_points);
}

// Queues the damage for the current reason effect and player, then pauses the script. The resumed
// script receives an integer reply. A negative amount reaches the queue as 0, because ReadAmount
// cuts it first.
void Damage(ActingCall& call, PlayerArg player, AnyArg amount, uint32_t reason, Counted<bool> is_step) {
  DuelField& field = call.field();
  field.QueueDamage(field.reason_effect, reason, field.reason_player, nullptr, player, ReadAmount(call, amount),
                    is_step);
  call.Yield<ReplyIntContinuation>();
}

void Recover(ActingCall& call, PlayerArg player, AnyArg amount, uint32_t reason, Counted<bool> is_step) {
  DuelField& field = call.field();
  field.QueueRecover(field.reason_effect, reason, field.reason_player, player, ReadAmount(call, amount), is_step);
  call.Yield<ReplyIntContinuation>();
}

// Lets the damage and recovery that were asked for as steps happen together.
void RDComplete(ActingCall& call) {
  call.field().QueueDeferredLpUnits();
  call.Yield();
}

bool CheckLPCost(ScriptCall& call, PlayerArg player, int32_t cost, Counted<bool> must_pay) {
  // A cost of 0 or less is refused here, without asking the field.
  return cost > 0 && call.field().CheckLPCost(player, cost, must_pay);
}

// Unlike Damage, this takes the cost as an integer without ReadAmount, and the script gets no
// result back when it resumes.
void PayLPCost(ActingCall& call, PlayerArg player, int32_t cost, Counted<bool> must_pay) {
  call.field().QueuePayLpCost(player, cost, must_pay);
  call.Yield();
}

// CheckLPCost just asks a question, so it lacks the kChangesDuel mark that the paying function
// has.
constexpr LibraryFunction kFunctions[] = {
    {"GetLP", [](ScriptCall& call, PlayerArg player) { return call.field().players[player].lp; }},
    {"SetLP", Bind<SetLP>, kChangesDuel},
    {"Damage", Bind<Damage>, kChangesDuel},
    {"Recover", Bind<Recover>, kChangesDuel},
    {"RDComplete", Bind<RDComplete>, kChangesDuel},
    {"CheckLPCost", Bind<CheckLPCost>},
    {"PayLPCost", Bind<PayLPCost>, kChangesDuel},
};

}  // namespace

LibraryTable DuelLifePointFunctions() { return kFunctions; }

}  // namespace vantor
