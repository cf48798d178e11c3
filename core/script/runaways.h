// What each script function of a duel spends, and which functions ran away. When a bound trips, the function that
// spent the most is silenced: the core calls it no more in that duel, and every other script goes on. A function is
// known by its prototype and the card or file it runs for, so that the closures that one line of a script makes again
// and again, and the clones of an effect, are one function, while a helper of the shared script that many cards use is
// a function of each of them, and one card's runaway cannot silence it for the others.
//
// Everything here is decided from counted quantities, which are the same in a room and in its replay; the host's
// questions, which a replay never asks, keep tallies and a silenced set of their own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/script/owners.h"

namespace vantor {

struct ScriptFunction {
  // kOwner is its card or file as a whole, for the core's work on effects that run no function: silenced, it silences
  // the whole.
  enum class Kind : uint8_t { kNone, kPrototype, kClosure, kLightFunction, kOwner };
  Kind kind = Kind::kNone;
  uint64_t id = 0;    // The creation number of the prototype or closure; the address of a light C function.
  ScriptOwner owner;  // Known by its script's code or file: every copy of a card shares its functions.

  bool operator==(const ScriptFunction& other) const {
    return kind == other.kind && id == other.id && owner.code == other.owner.code && owner.file == other.owner.file;
  }
};

struct ScriptFunctionHash {
  size_t operator()(const ScriptFunction& function) const;
};

// What a function spent: instructions, and the messages, their bytes and the events that the core wrote and raised
// for the library functions it called.
struct ScriptSpending {
  int64_t instructions = 0;
  int64_t messages = 0;
  int64_t bytes = 0;
  int64_t events = 0;

  ScriptSpending& operator+=(const ScriptSpending& other);
};

enum class SpendingKind : uint8_t { kInstructions, kMessages, kBytes, kEvents };

// A run of a function that an event started, or whose events started others: a call from the core (a coroutine over
// all its resumes) or a call that the core makes within such a run. Runs are numbered over the interpreter's life, so
// that a number kept from an earlier action names none; 0 names none.
using ScriptRun = uint64_t;

class ScriptRunaways {
 public:
  // A function that the silencing bound chose, with what it had spent of the action (or of the questions) until then.
  struct Silenced {
    ScriptFunction function;
    ScriptOwner owner;
    ScriptSpending spent;
    int64_t of_call = 0;       // The instructions it spent of the call from the core, where that call's bound chose it.
    bool whole_owner = false;  // Its card or file is silenced as a whole.
    bool for_holding = false;  // As a whole, for what it holds of a full heap, not for what it spent.
    bool for_another = false;  // So, as the top holder, for a request that another card or file made.
  };

  // The duel's calls and the host's questions keep apart: a new action clears the one, a reply the other.
  void BeginAction() {
    action_ = {};
    first_run_ += runs_.size();
    runs_.clear();
    run_index_.clear();
    owner_runs_.clear();
  }
  void BeginQuestions() { questions_ = {}; }
  // A call from the core begins: the calls within it are tallied on their own as well.
  void BeginCall() { ++call_serial_; }

  // A call of `function` begins or ends, when the scripts have spent `spent` instructions in all (a count that only
  // grows). What the call spent, less the calls within it, is the function's own. A call from the core goes on with
  // the run `resumed`, a coroutine's, or else begins a run that the event raised by the run `cause` started; a call
  // that the core makes within a run that an event started is a run of that run's. Leave answers the run of the call
  // that ended, when it is one, to be kept with its coroutine.
  // A filter is called for every card of a group, one after the other: most calls are of the function called last.
  void Enter(const ScriptFunction& function, int64_t spent, bool question, ScriptRun resumed = 0, ScriptRun cause = 0,
             uint64_t raise = 0) {
    Ledger& ledger = LedgerOf(question);
    if (ledger.entries.empty() || !(ledger.entries[ledger.last].function == function)) FindEntry(ledger, function);
    if (frames_.empty()) ledger.last_from_core = ledger.last;
    size_t run = 0;
    size_t spills_to = 0;
    if (!question && (resumed != 0 || cause != 0 || (!frames_.empty() && frames_.back().caused))) {
      run = StartRun(ledger.last, resumed, cause, raise, spills_to);
    }
    frames_.push_back({.question = question,
                       .entry = ledger.last,
                       .function = function,
                       .entered = spent,
                       .run = run,
                       .spills_to = spills_to,
                       .caused = run != 0 && runs_[run - 1].cause != 0,
                       .keeps_own = KeepsNextCallOwn()});
  }
  // The calls that the core makes next within the innermost call, and not those within them, keep all that they spend
  // on their own account, however little (see Leave), until the mark answered is given back: a walk over the many
  // effects of one card beyond an asker's share of them calls their functions for that card, not for the asker.
  size_t KeepCallsOwn() { return std::exchange(keep_own_at_, frames_.size() + 1); }
  void GiveBackKeepCallsOwn(size_t mark) { keep_own_at_ = mark; }
  bool KeepsNextCallOwn() const { return keep_own_at_ != 0 && keep_own_at_ == frames_.size() + 1; }
  // A call that the core makes within another (a value function that the caller reads, a filter that it gives) puts
  // what it spent, with what the calls within it put on its account, on its caller's, where that is no more than
  // `share`, and keeps all of it where it is more: a caller that asks for an honest value over and over weighs for what
  // the value function spends at each ask, and a value function that spends more at one ask than an honest one does
  // weighs for all of it, however often an honest caller asks. A call of more than `heavy` on its caller's account is
  // heavier than any honest one, and stays its function's, counted by function through the calls that pass it on:
  // where a call within another that passed it on keeps what it spent, the heavy calls go back to their functions, and
  // only the rest is the keeper's, or passes on when it is no more than the share. A call that spent itself, without
  // the calls within it, more than `big`, which is more than half the share, is big: two of them put any caller over
  // the share. Big calls pass on
  // by function alike, and go back to their functions from the first call that ends over the share with them, though
  // not from one that keeps its own under the share (see KeepCallsOwn). So an honest value that reads a hostile one
  // twice goes on, and the hostile one weighs for both reads, while a reader that asks over and over for an honest
  // value, whose own calls within it are small, weighs for all of them. A call within another that makes no more than
  // `few` calls within it and spends no more than `big` itself, but ends over the share by them, did not cause that by
  // itself: an honest value that reads a hostile one a few times looks the same as a hostile value that reads an honest
  // one as often, each read within what an honest one spends. Where its caller has made more than `few` calls, a loop
  // over its reads, the caller caused it, and all of it is the caller's, as what a lighter call spends is; where not,
  // the call keeps it. A call that makes more calls than that keeps all that they put on its account, as a caller that
  // loops does. When the action's bound weighs the functions, though, such a call and the values it read weigh
  // nothing for it, as neither can be told the one that caused it, and its caller, which made the call, weighs for
  // `heavy` of it, the most that a light call within it puts on its account: thousands of calls that each read such a
  // value once weigh for their function, whichever of the values is the hostile one, while an honest card that reads
  // such a value a few times, or loops over it, weighs no more for it than for as many light reads. An answer that
  // found the runs of the action full puts up to `answer` on its raiser's account at once (see Spill).
  ScriptRun Leave(int64_t spent, int64_t share, int64_t heavy, int64_t big, int few, int64_t answer) {
    if (frames_.empty()) return 0;
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    const int64_t whole = spent - frame.entered;
    int64_t load = std::max<int64_t>(whole - frame.within, 0);
    const int64_t size = load;
    const int64_t itself = std::max<int64_t>(load - frame.borrowed, 0);
    const bool over = load > share;
    if (!frames_.empty() && (over || frame.keeps_own)) load -= ReturnCallsApart(frame, over);
    // Its caller, counting this call, has made more than few within it of the same kind.
    const bool looped = !frames_.empty() && frames_.back().question == frame.question && frames_.back().calls >= few;
    const bool callers = over && looped && frame.calls <= few && itself <= big;
    if (callers) most_passed_over_share_ = std::max(most_passed_over_share_, load);
    const int64_t passed = frames_.empty() || (over && !callers) || frame.keeps_own ? 0 : load;
    const int64_t own = load - passed - (frame.spills_to != 0 ? Spill(frame, load - passed, answer) : 0);
    // Of the action, the call that ends over the share by its few reads books nothing, and its caller books `heavy` of
    // it: where the caller loops it books all of it already, and takes the rest off.
    int64_t to_caller = 0;
    if (over && !frame.keeps_own && !frames_.empty() && frames_.back().question == frame.question &&
        frame.calls <= few && itself <= big) {
      to_caller = std::min(load, heavy);
      frame.rebate += passed > 0 ? load - to_caller : load;
      if (passed > 0) to_caller = 0;
    }
    Entry& entry = EntryOf(frame);
    AddInstructions(entry, own);
    const int64_t booked = BookRebate(frame, entry, own);
    // What it borrowed passes on first.
    entry.borrowed += std::max<int64_t>(frame.borrowed - std::min(frame.borrowed, passed) - booked, 0);
    if (!frames_.empty()) {
      Frame& caller = frames_.back();
      caller.within += whole - passed;
      caller.borrowed += passed;
      caller.rebate += frame.rebate - to_caller;
      if (caller.question == frame.question && caller.calls <= few) ++caller.calls;
      // What a call over the share passes on is all its caller's, and none of it heavy: its heavy and big calls went
      // back to their functions as it ended.
      if (passed > 0 && !callers && frames_.size() > 1 && caller.question == frame.question) {
        PassCallsApart(frame, caller, passed, itself, heavy, big);
      }
      largest_nested_call_ = std::max(largest_nested_call_, size);
    }
    if (frame.run == 0 || frame.run > runs_.size()) return 0;
    runs_[frame.run - 1].own += own - booked;
    return first_run_ + frame.run - 1;
  }
  // The most that one call within another spent, with what the calls within it put on its account.
  int64_t largest_nested_call() const { return largest_nested_call_; }
  // The most functions that one run of calls has kept apart in its ledger.
  size_t most_functions_kept_apart() const { return most_functions_kept_apart_; }
  // The most that one call within another that ended over the share by its few calls put on the account of a caller
  // that loops.
  int64_t most_passed_over_share() const { return most_passed_over_share_; }
  // The run whose events the core raises now: the innermost call's, or that of the coroutine `kept` of `function`,
  // which waits for what the core does for it. Made known to the bounds as it first raises one.
  ScriptRun RaisingRun();
  ScriptRun RaisingRun(ScriptRun& kept, const ScriptFunction& function);
  // The core did this work of the action for `function`, which does not run, or for nobody: it is the function's own,
  // and no open call's.
  void SpentFor(const std::optional<ScriptFunction>& function, int64_t instructions);
  // The core wrote or raised this for a library function of the innermost call.
  void Wrote(const ScriptSpending& output);
  // The core wrote or raised this after the last call from the core ended, before the next began.
  void WroteAfterLastCall(const ScriptSpending& output);

  // Whether the duel has silenced any function or card at all.
  bool SilencesAny() const { return !silenced_.empty() || !silenced_owners_.empty(); }
  bool IsSilenced(const ScriptFunction& function, bool question) const {
    const bool none_in_questions = silenced_in_questions_.empty() && silenced_owners_in_questions_.empty();
    if (silenced_.empty() && silenced_owners_.empty() && (!question || none_in_questions)) return false;
    return IsAmongSilenced(function, question);
  }

  // Silences the function that spent the most of the call from the core, counting its open calls up to `spent`, if
  // any spent anything: or its whole card or file, when that has lost another function in the action (or the
  // questions) already.
  std::optional<Silenced> SilenceTopOfCall(SpendingKind kind, int64_t spent, bool question);
  // The same for its instructions, but only where none of the calls that it would silence is open: a value function
  // that spent the call over many reads is stopped while its reader runs a line of its own, which goes on.
  std::optional<Silenced> SilenceIdleTopOfCall(int64_t spent, bool question);
  // The budget of the action (or of the questions since the last reply) is spent, counting the open calls up to
  // `spent`. Each function is weighed by what it caused (see Weigh, with `answer` for each run), and the heaviest that
  // offends is silenced, and then the next, weighed again without what the silenced caused or answered, until none
  // offends. A function offends that weighs at least `least`, and at least a `share`th of what the heaviest function of
  // the action weighs; it is silenced with its whole card or file when two of them offend or the card or file lost a
  // function in this action before. So does a card or file whose other functions weigh that much together, measured
  // against the heaviest card or file, so that a loop spread over many functions, or over the cards of a package, stops
  // with them. An honest card spends far less than `least` in any action, and is left alone, as is one that spends a
  // little more beside a runaway that spends many times as much: the runaway is the one to stop.
  // What the calls within a function's calls put on its account counts for it only where it weighs at least
  // `borrowed_from` with it, or its card or file does: an honest card that reads a hostile value at a few dozen cards
  // beside a runaway weighs far less, and a reader that runs away on reads weighs that much.
  std::vector<Silenced> SilenceOffenders(int64_t least, int64_t share, int64_t answer, int64_t borrowed_from,
                                         int64_t spent, bool question);
  // The overtime is spent too: the cards and files that weigh the most of the action (or of the questions) are
  // silenced as a whole, the heaviest first, until what the others weigh together is no more than `kept`, counting the
  // open calls up to `spent`. Many cards that each stayed under the least that offends then cannot spend the next
  // action as well; an honest card spends less than any of them and is kept.
  std::vector<Silenced> SilenceHeaviestOwners(int64_t kept, int64_t answer, int64_t spent, bool question);
  // For the bounds of what the core writes and raises: silences the function that spent the most of the action (or of
  // the questions), counting the open calls up to `spent`, when it spent at least `least`.
  std::optional<Silenced> SilenceTopOfAction(SpendingKind kind, int64_t least, int64_t spent, bool question);
  // When no one function spent `least` of it, the card or file whose functions spent the most of it together, when
  // that is at least `least`, is silenced as a whole.
  std::optional<Silenced> SilenceTopOwnerOfAction(SpendingKind kind, int64_t least, int64_t spent, bool question);
  // For the clock, which ran out on a single instruction as readily as on many: silences the function of the innermost
  // call, or of the call from the core that ended last when none is open, or its whole card or file when that lost a
  // function in the action (or the questions) already.
  std::optional<Silenced> SilenceRunning(bool question);
  // Alike, with what it spent of the call from the core, when `spent` instructions have been spent in all: the running
  // call ran out of a bound of its own, not of the call's.
  std::optional<Silenced> SilenceRunningForTheCall(int64_t spent, bool question) {
    return SilenceOpenForTheCall(0, spent, question);
  }
  // Alike, for the call that is `out` calls out from the innermost.
  std::optional<Silenced> SilenceOpenForTheCall(size_t out, int64_t spent, bool question);
  // Whether a call of a silenced function is open now, the innermost or one that waits for it.
  bool RunsSilenced() const;
  // The one that spent the most instructions of the action so far, to name a stop by the clock.
  ScriptOwner TopSpender(int64_t spent);
  // The most instructions that one card has spent of the action so far, its functions together.
  int64_t MostSpentByACard() const;

  // The card or file whose call runs now; nobody outside any.
  ScriptOwner RunningOwner() const;
  // Silences a card or file as a whole for what it holds, not for what it spent: the memory that its calls left in the
  // heap. Answers nothing when it is silenced already. `for_another`: it holds the most as another's request is
  // refused.
  std::optional<Silenced> SilenceOwner(const ScriptOwner& owner, bool question, bool for_another = false);

  // The functions silenced since the last look, for the log.
  bool HasNewlySilenced() const { return !newly_silenced_.empty(); }
  std::vector<Silenced> TakeNewlySilenced() { return std::exchange(newly_silenced_, {}); }

 private:
  struct Entry {
    ScriptFunction function;
    ScriptOwner owner;
    ScriptSpending action;
    ScriptSpending call;
    // Of the run of calls, like `action`, but kept when the function is silenced: what the heaviest spent.
    int64_t instructions_in_all = 0;
    uint64_t call_serial = 0;
    int64_t borrowed = 0;  // Of `action`: what the calls within its ended calls put on its account.
  };
  using OwnerKey = std::pair<uint32_t, int>;  // A card's code, or a file.
  // The functions that a run of calls called, in the order it first called them: ties go to the first.
  struct Ledger {
    std::vector<Entry> entries;
    std::unordered_map<ScriptFunction, size_t, ScriptFunctionHash> index;
    size_t last = 0;                       // The entry of the function called last.
    std::optional<size_t> last_from_core;  // The entry of the function that the core called last.
    // The cards and files of the entries, in the order they were first called, as far as the entries are numbered.
    std::vector<OwnerKey> owners;
    std::map<OwnerKey, size_t> owner_index;
    std::vector<size_t> owner_of;  // Of each entry numbered so far: its place in `owners`.
    // The cards and files that lost a function to a bound in this run of calls.
    std::set<OwnerKey> lost_a_function;
    std::map<OwnerKey, size_t> functions_of;  // How many entries each card or file has, but for its whole's.
  };
  // What the calls of one function within a frame spent that stays that function's (see Leave).
  struct Apart {
    size_t entry;
    int64_t heavy = 0;
    int64_t big = 0;
  };
  struct Frame {
    bool question;
    size_t entry;
    // The function called, which the entry stands for, or its card or file does, or nobody's further functions do.
    ScriptFunction function;
    int64_t entered;
    int64_t within = 0;      // Spent by the calls within it that have ended.
    size_t run = 0;          // Its place in `runs_`, and one more; none, 0.
    size_t spills_to = 0;    // The run that started it, when the runs were full: like `run`.
    int64_t borrowed = 0;    // Put on its account by the calls within it that have ended.
    bool caused = false;     // Its run was started by another's.
    bool keeps_own = false;  // Passes nothing on to its caller (see KeepCallsOwn).
    // Of `borrowed`: what the heavy and the big calls within it put on its account, by their functions' entries, and
    // in all (see Leave). Only a call within a call within the core's has any; no honest duel makes one.
    std::vector<Apart> apart;
    int64_t heavy_total = 0;
    int64_t big_total = 0;
    int calls = 0;  // The calls within it of the same kind that have ended, counted up to one more than few.
    // What the action's account of whoever books its instructions differs from the call's by: what a call within it
    // that ended over the share by its few reads put on it beyond its part, or, below 0, the part of such a call that
    // it did not book (see Leave).
    int64_t rebate = 0;
  };
  // A run of the action, with the run that started it. The repeats of one function that one run started are one run
  // of as many repeats as the raises that started them: an event raised over and over makes no more runs, and the
  // clones of one effect that answer one raise are one repeat, so that they put no more on the raiser's account than
  // a single answer may. Whatever answers them, a run takes on no more than that for each event it raised and each
  // time it ran: the many functions of a hostile card that each answer an honest card's few events cheaply put on the
  // honest card no more than one answer to each. The calls of a function that no event started, which raise events,
  // are one run as well, of as many repeats as the calls: the clones of one effect that each raise an event fill no
  // runs.
  struct Run {
    size_t entry;     // The function of the call that the run began with.
    size_t cause;     // Its place in `runs_`, and one more; none, 0.
    int64_t own = 0;  // What that function spent of it, without the calls within it.
    int64_t repeats = 1;
    uint64_t raise = 0;   // The last raise that started it.
    int64_t raised = 0;   // The events it raised.
    int64_t spilled = 0;  // Put on its account by the answers that found the runs full (see Spill).
  };

  // What each entry of a ledger weighs: what it spent, with what the runs it started spent on its account and without
  // what its own runs spent on that of the runs that started them (see SilenceOffenders). `out` tells the functions
  // silenced: such a function answers for all its runs, and all that a run it started, or a run of those, spent is
  // its. `in_all` counts what was set aside of the silenced.
  struct Weights {
    std::vector<int64_t> now;
    std::vector<int64_t> in_all;
  };
  // The heavy calls within the frame, and the big ones too where `big` tells, are their functions' own: answers what
  // they spent, which the frame no longer borrows. The big ones that stay are the frame's.
  int64_t ReturnCallsApart(Frame& frame, bool big);
  // The frame passes `passed` to its caller, having spent `itself` of it: its heavy and big calls pass with it, and so
  // does the frame itself where the rest is more than `heavy`, or what it spent itself more than `big`.
  static void PassCallsApart(Frame& frame, Frame& caller, int64_t passed, int64_t itself, int64_t heavy, int64_t big);
  // Of the instructions `own` that the frame's entry books, takes its rebate off the entry's action (or adds to it, a
  // rebate below 0), and answers how much; what the entry cannot take off is left in the rebate, for the caller.
  int64_t BookRebate(Frame& frame, Entry& entry, int64_t own) {
    if (frame.rebate == 0) return 0;
    const int64_t booked = std::min(frame.rebate, own);
    frame.rebate -= booked;
    entry.action.instructions -= booked;
    entry.instructions_in_all -= booked;
    return booked;
  }
  Weights Weigh(const Ledger& ledger, bool question, int64_t answer, const std::function<bool(size_t)>& out) const;
  size_t StartRun(size_t entry, ScriptRun resumed, ScriptRun cause, uint64_t raise, size_t& spills_to);
  // The run that the calls of a function that no event started raise their events in: one for all the calls of the
  // function in the action, and once the runs are full, one for all those of its card or file.
  size_t RunOfRaiser(size_t entry);
  // What a call that found the runs full puts on the account of the run that started it, of what it spent: up to
  // `answer`, and no more than the run takes on for each event it raised and each time it ran, all told.
  int64_t Spill(const Frame& frame, int64_t spent, int64_t answer);
  // The place of a run of this action in `runs_`, and one more; none, 0.
  size_t PlaceOf(ScriptRun run) const {
    return run >= first_run_ && run - first_run_ < runs_.size() ? static_cast<size_t>(run - first_run_) + 1 : 0;
  }
  bool IsAmongSilenced(const ScriptFunction& function, bool question) const;
  std::optional<size_t> TopOfCall(const Ledger& ledger, SpendingKind kind, bool question) const;
  // The entry, or its card or file as a whole when that lost a function in this run of calls already.
  std::optional<Silenced> SilenceForTheCall(Ledger& ledger, size_t entry, bool question);
  Ledger& LedgerOf(bool question) { return question ? questions_ : action_; }
  Entry& EntryOf(const Frame& frame) { return LedgerOf(frame.question).entries[frame.entry]; }
  void Add(Entry& entry, const ScriptSpending& spent);
  // A call ends far more often than the core writes for one: only its instructions are added then.
  void AddInstructions(Entry& entry, int64_t instructions) {
    if (entry.call_serial != call_serial_) {
      entry.call_serial = call_serial_;
      entry.call = {};
    }
    entry.call.instructions += instructions;
    entry.action.instructions += instructions;
    entry.instructions_in_all += instructions;
  }
  // Makes the entry of `function` the one called last, adding it when the run of calls has not called it yet. A card
  // or file that has called more functions in the run than any honest one does, one script making a new function for
  // each call from the core, books its further functions as its whole: the ledger holds a bounded number of entries for
  // each, and the bounds that weigh them see them all as the one that spends. A call that runs for nobody has no card
  // or file to silence: its further functions are booked together, and silenced one by one as they run (see Silence).
  void FindEntry(Ledger& ledger, const ScriptFunction& function);
  static constexpr size_t kMostFunctionsOfOwner = 1024;
  void CountOpenCalls(int64_t spent);
  std::optional<Silenced> Silence(Ledger& ledger, size_t entry, bool question);
  std::optional<Silenced> SilenceFurtherOfNobody(Ledger& ledger, size_t entry, bool question);
  std::optional<Silenced> SilenceOwner(Ledger& ledger, const OwnerKey& owner, bool question);
  void SilenceOwners(Ledger& ledger, const std::vector<bool>& chosen, bool question);
  bool IsOwnerSilenced(const OwnerKey& owner, bool question) const;
  void NumberOwners(Ledger& ledger);
  // The entry not yet silenced that spent the most, above `floor`, by `amount`; the first of equals.
  std::optional<size_t> TopEntry(const Ledger& ledger, bool question, int64_t floor,
                                 const std::function<int64_t(const Entry&)>& amount) const;

  Ledger action_;
  Ledger questions_;
  std::vector<Frame> frames_;
  // The most runs that an action keeps apart: the repeats of one answer to one run are one, and an action of the
  // starter set's random duels keeps three at the most, while a script that made new runs in every way it can, each
  // for a call from the core, would have the core keep one for every hundred instructions. Past it, a function that
  // raises events and has no run yet raises them in the run of its card or file, and an answer puts up to what an
  // answer may on its raiser's account at once, so that filling the runs shifts the blame for nothing.
  static constexpr size_t kMostRuns = size_t{1} << 14;
  std::vector<Run> runs_;    // Of the action, in the order they began: a run comes after the run that started it.
  ScriptRun first_run_ = 1;  // The number of the first of them.
  // The place in `runs_` of the run of each function that each run started (see RunKey).
  std::unordered_map<uint64_t, size_t> run_index_;
  static uint64_t RunKey(size_t entry, size_t cause) { return (static_cast<uint64_t>(entry) << 32) | cause; }
  // The run of each card or file whose functions raised events once the runs were full, beyond them: at most one for
  // each card and file of the duel.
  std::map<OwnerKey, size_t> owner_runs_;
  uint64_t call_serial_ = 0;
  int64_t largest_nested_call_ = 0;
  size_t most_functions_kept_apart_ = 0;
  int64_t most_passed_over_share_ = 0;
  size_t keep_own_at_ = 0;  // The depth of the calls that keep their own (see KeepCallsOwn); none, 0.
  std::unordered_set<ScriptFunction, ScriptFunctionHash> silenced_;
  std::unordered_set<ScriptFunction, ScriptFunctionHash> silenced_in_questions_;
  // Cards and files silenced as a whole.
  std::set<OwnerKey> silenced_owners_;
  std::set<OwnerKey> silenced_owners_in_questions_;
  std::vector<Silenced> newly_silenced_;
};

}  // namespace vantor
