// What one duel's scripts may spend: a number of Lua instructions for each call from the core and for each action of
// a player, a time on the processor, and a cap on the memory of the whole interpreter. Cards, puzzles and packages
// come from downloads, and neither a loop nor a hoard of theirs may hold up a room or take the machine.
//
// The instruction budgets decide the same way on every machine: running out of one is a script error like any other,
// and the duel goes on. Each call from the core starts counting afresh, whatever ran before it on its thread, and a
// coroutine goes on from exactly its own count when it is resumed, so where a runaway stops depends on nothing but its
// own work. Only the clock can decide differently elsewhere; when it runs out, the duel stops (see RUN_STOPPED).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/script/collation_count.h"
#include "core/script/creation_order.h"
#include "core/script/emergency_collections.h"
#include "core/script/heap_owners.h"
#include "core/script/hook_countdown.h"
#include "core/script/interned_texts.h"
#include "core/script/joined_values.h"
#include "core/script/object_arena.h"
#include "core/script/question_strings.h"
#include "core/script/runaways.h"
#include "core/script/structure_blocks.h"

struct lua_Debug;
struct lua_State;

namespace vantor {

// The longest call of the starter set, over its puzzles and 10,000 random duels, is charged about 1,180,000
// instructions (loading the shared script, whose compiling is charged for its worst case), the bytes it allocates
// included: this is over fifty times that. A plain loop spends it in about 0.4 seconds, and one that makes a table or
// a string at every turn sooner, so that a runaway ends as a script error and the duel goes on.
inline constexpr int64_t kScriptInstructionBudget = 50'000'000;
// What all the calls of one player's action may spend together: everything the core does from a reply (or the start)
// until it asks the next question, over all the batches it writes on the way; a setup call is an action of its own. A
// card may register any number of effects, and each of them may spend a call's budget; this keeps the whole action to
// about 1.2 seconds of plain script time. The largest action of the starter set, over the same duels, spends about
// 2.5 million.
//
// A call that meets a bound of its own first (the call's budget, or what one call may write or raise) ran away, and no
// honest call comes near one: once that call ends, and the action has spent as much as a call may, what is left of the
// action's budget goes to its overtime (see kOvertimeShareOfPool), where each call may spend only its own bound there,
// so that the runaways after it are each stopped within a small part of what the first spent, and the action spends no
// more in all. Two, three or eight plain loops of distinct cards in one action then spend little more than one does,
// where each spent a call's budget before, until three had spent the action's. A call that the core made within
// another and that ran away alone, while its caller goes on, leaves the budget as it was: the caller goes on with what
// its call had left. So does a runaway while the calls of the action that ran away have spent less than a call may in
// all, as one that wrote too much soon does, whatever the honest calls before it spent: were the budget given for it,
// a card could put every action of a duel into the overtime at almost no cost, where the honest cards of both players
// would run under the overtime's bounds. It must spend a call's budget of its own runaways for each action so, as a
// single runaway does.
inline constexpr int64_t kScriptActionBudget = 150'000'000;
// What all the host's questions between two replies may spend together: a room asks them at moments of its own
// (refreshes, descriptions for watchers), which its replay does not, so they never touch the duel's action. Once they
// have spent this, the function that spent the most is silenced for the questions; real questions run a few value
// functions.
inline constexpr int64_t kScriptHostQueryBudget = 10'000'000;
// What one call may spend of them: a single runaway that answers the host is stopped by its own bound, as one of the
// duel's is, and silenced alone, so that the questions' budget is only ever met by many calls together, and the honest
// value functions after it are still asked. It is twice the longest call of the starter set.
inline constexpr int64_t kScriptHostQueryCallBudget = 2'500'000;
// What a call is charged for each byte that it asks of the interpreter's allocator, in instructions. Making a table or
// a long string costs far more than an instruction, and without this a loop that allocates at every turn would spend
// its budget only after seconds. At one instruction a byte, such a loop ends in well under a tenth of a second.
inline constexpr int64_t kScriptInstructionsPerByte = 1;
// The largest heap of a duel's interpreter over the same duels is about 1.5 MB. The cap counts what the process holds
// for the interpreter: each block with what the allocator keeps beside it, and each table and function with its place
// in the record of the order they were made; and what the core holds for the scripts beside it, such as the record of
// each continuous effect that waits to run, which is its card's while it waits.
inline constexpr size_t kScriptMemoryCap = size_t{256} << 20;
// Half of the duel's part of the cap is open to every card and file, and the rest is kept for those that hold little
// (see kScriptModestHolding): one that would hold more and asks past the open part is refused, and silenced for its
// hoard, so that a hoard built up over many calls stops its own card, and an honest card that asks next still has room.
// The host's questions have a part of their own, what the duel may never borrow of their share, which they may fill
// alone (see kScriptLentBySilencedShareOfCap).
inline constexpr size_t kScriptMemoryOpenShare = 2;
// The host's questions hold what they make apart from the duel, in this share of the cap, and the duel's requests are
// decided on the rest by what the duel holds: a value function that keeps what it makes from one question to the next,
// which a replay never asks, fills the questions' share alone. A real question keeps nothing.
inline constexpr size_t kScriptQuestionsShareOfCap = 16;
// Silencing the holder that fills the brink frees nothing by itself: what it holds stays live. Once the reserve's last
// share is full, what the owners that hold little ask for, and what the core holds for their course (the record that an
// effect waits to run under, a replacement's link, a prompt's candidate), may stand on what the holders silenced for
// such owners held, up to this share of the cap beyond the duel's part, taken from the questions' share: an honest
// effect at a full heap runs once a hoard is silenced for it, and the process holds no more than the cap. The
// questions' own requests are decided on what that leaves them, which changes nothing of the duel's. It is half the
// questions' share, some twenty modest holdings, and the questions are left the rest of their share for good, so that
// the duel and the questions together never hold more than the cap, whoever asked first. A question's value asks some
// 140 bytes for each call deep that it recurses, and that rest holds a recursion some 60,000 deep: half as deep again
// as the deepest question of the tests, where a real value calls a few deep and the questions hold some 400 KB at most
// between two of the duel's collections.
//
// What is lent stays held: a script keeps what it is granted there as soon as an honest run's passing needs are
// granted. So the room is shared out as the reserve's last share opens: each owner that holds part of the heap then,
// and is not silenced, may grow by its even part of this share on it, and one that comes or first holds later by
// nothing; one whose own request passes its part is silenced for it, never another holder. The parts are even parts of
// the most that may be lent, and what is lent grows a holder at a time as an owner within its part is refused, in the
// action's overtime too, where no collection comes first (see LendsInOvertime). However many scripts hoard at a full
// heap, they cannot use up the room of the others, and an honest effect's run, which needs a kilobyte or two beyond its
// card's holding, goes on. Once the room is all lent nobody more is silenced for it, which would free
// nothing, and a refused record of an owner that holds little is named in the log, since its effect neither runs nor
// is offered.
inline constexpr size_t kScriptLentBySilencedShareOfCap = 32;
// What a card or file may hold, with what it asks for, and still draw on the reserve. The most that one owner holds
// over the starter set's puzzles and 10,000 random duels is about 0.2 MB, with the garbage that the collector has not
// freed yet: this is nearly twice that. Filling the duel's reserve takes 320 cards or files this full, far more
// distinct scripts than the decks of a duel hold, nearly as many as spending an action's budget and its overtime under
// the least that offends.
inline constexpr size_t kScriptModestHolding = size_t{384} << 10;
// What one copy of a card's setup may make of the heap for the copier that asked for it, its script's loading, the
// blocks it leaves to the collector and the copies it makes in turn included. A setup of fifty effects, as the largest
// real card has, makes some 50 KB; a copied script that makes more than this hoards, and is silenced for it, never its
// copier, which one copy leaves holding little.
inline constexpr size_t kScriptMostMadeByACopy = size_t{256} << 10;
static_assert(kScriptMostMadeByACopy < kScriptModestHolding, "one copy leaves its copier holding much");
// What each copy of a script's setup may make freely, above the largest honest copy. What its copies make beyond this
// counts for the copied script over all of them, the copies that it makes in turn included, and may come to no more
// than the rest of what one copy may make: a setup that hoards a little less than one copy may, at each of a copier's
// turns, is silenced at its second copy, and the copier holds what two copies made.
inline constexpr size_t kScriptCopyMakesFreely = size_t{64} << 10;
inline constexpr size_t kScriptMostLeftByCopies = kScriptMostMadeByACopy - kScriptCopyMakesFreely;
// What the allocator keeps for each block beyond the bytes asked for: its header, the tag of its owner (see
// HeapOwners), and the rounding to its alignment.
inline constexpr size_t kScriptBlockOverhead = 24;
// What the record of creation holds for each table and function: up to four slots of 16 bytes, since the record is at
// least a quarter full once it has grown.
inline constexpr size_t kScriptNumberedObjectBytes = 64;
// What each short string is counted for in Lua's table of strings, in place of the table: two slots of 8 bytes, since
// Lua doubles the table once it is full. The table's own size follows the collector, which it cannot tell from what is
// live: it grows with the strings that are dead but not yet freed, and shrinks by half at each of some collections.
inline constexpr size_t kScriptInternedStringSlotBytes = 16;
// A single instruction may still do work that the budgets weigh late: an ordering of two strings of tens of millions of
// zero bytes takes a quarter of a second or more, and where the interpreter's library collates by the C library's own
// strcoll, not the program's (see CountsCollationsOf), its bytes and pieces are charged only by the looks that meet
// it, which a loop of a few instructions a turn may let a dozen such orderings reach first. So a watchdog ends a call
// from the core, or an action (scripts and the core's own work for it alike), that has had this much of its thread's
// processor time (on a machine busy with other work, a stop by the wall clock would come sooner than on the same
// machine at rest). No real call comes near it: the longest takes about a millisecond. The budgets of a call and of an
// action with its overtime are spent in about 0.3 and 1.6 seconds on a fast machine, and in well over 2 on a slower one
// that shares its cores; the clock lies far enough beyond them that no script that the budgets bound reaches it on any
// machine, and a stop by the clock, which ends the duel for both players, is left to what only the clock can end.
//
// A build with a sanitizer does the core's own work several times slower, while the budgets count it the same, so its
// clock allows as many times more. The thread sanitizer slows the interpreter most.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kSlowBuildFactor = 10;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowBuildFactor = 5;
#else
inline constexpr int kSlowBuildFactor = 1;
#endif
inline constexpr std::chrono::milliseconds kScriptTimeLimit{6000 * kSlowBuildFactor};
// The host's questions between two replies share a clock of their own, shorter: their budgets are spent in about a
// tenth of a second, and a room asks after every message, so that a value function whose single instructions run long
// holds the room up by no more than this at each reply. Past it, the questions answer without scripts.
inline constexpr std::chrono::milliseconds kScriptQuestionTimeLimit{2000 * kSlowBuildFactor};
// How many instructions pass between two looks at the budget, on the average: each interval is chosen afresh from half
// of this to half as much again, by the count alone, so that the looks meet every instruction of a loop of any length
// in turn (see JoinedValues).
inline constexpr int kScriptHookInterval = 997;
// A call that makes a string this long, or whose look meets an instruction that compares this many bytes, copies a
// long list or passes through a chain of tables, may be one whose single instructions do the work of thousands, and a
// look that misses them lets the interval run on for hundreds of them: from then on, its looks come this many times as
// often, by the count alone as ever, from the string on. No honest call makes such a string; in a call that does, the
// looks slow its loops by about a sixth at most.
inline constexpr size_t kScriptLongString = 1024;
inline constexpr int kScriptWatchfulIntervalShare = 16;
// What joining values into a string costs beyond its instruction, in instructions: making a number into text takes
// about 170 ns, the time of some forty. A join that a look of the hook meets is charged for every join that the
// interval stands for, so that a loop that joins a number at every turn ends in about 0.2 seconds.
inline constexpr int64_t kScriptJoinCost = 40;
// What a call of a script's function from a script costs beyond its instructions, in instructions: a call and its
// return, of a function, a metamethod or a protected call, take some thirty nanoseconds, the time of six or seven. A
// look of the hook that meets a call's end is charged for every call that the interval stands for (see JoinedValues),
// so that a loop of calls ends as soon as a loop of instructions does.
inline constexpr int64_t kScriptScriptCallCost = 10;
// How many bytes comparing two long strings reads in the time of an instruction: an equality reads both at about 28
// bytes an instruction once they are longer than the processor's caches, and an ordering, which compares as the
// locale does, at about 16. A comparison, or a lookup of a long string key, that a look of the hook meets is charged
// for every one that the interval stands for (see JoinedValues), so that a loop of them ends as soon as a loop of
// instructions does, where only the clock ended it before.
inline constexpr int64_t kScriptComparedBytesPerInstruction = 16;
// How many bytes of a number's text a numeric for reads in the time of an instruction, as the library's conversions
// do: a start, limit or step may be a string of digits of any length, which it reads whole each time the loop begins.
inline constexpr int64_t kScriptConvertedBytesPerInstruction = 4;
// What each piece between the zero bytes of two strings costs an ordering beyond its bytes, in instructions, where a
// look meets it: the interpreter compares them one piece at a time, through a call to the C library's strcoll to
// collate each, at about 12 ns a piece, so that a string of zero bytes takes as long to order as one 60 times longer
// without them.
inline constexpr int64_t kScriptCollatedPieceCost = 4;
// What the program's own collation costs, where it counts it: each pair of pieces that Lua collates costs the time of
// about two instructions, its call and the search for the next piece's end, and their bytes are read at about 32 an
// instruction, the end of the piece looked for and the bytes compared. That is their pace from memory, where the
// bytes of both strings come from once the strings are larger than the caches hold, or once a loop orders enough
// different strings in turn, however short each is: a loop of orderings of two 32 MiB strings, or of 200 pairs of
// 128 KiB ones, spends a call's budget in about the time of a plain loop at this rate, and in twice that at 64 a
// byte. From the caches they are read several times faster, but only a runaway orders that much. Each ordering is
// charged so, the one instruction that it counts for aside, and never by the looks as well.
inline constexpr int64_t kScriptCollatedPieceCallCost = 2;
inline constexpr int64_t kScriptCollatedBytesPerInstruction = 32;
// How many values a call, a return or a gathering of extra arguments copies in the time of an instruction: about two,
// once the list is longer than the caches hold, and a library function that reads each of its arguments, such as
// math.max, takes several instructions' time for each. A list no longer than a call's registers is charged nothing.
inline constexpr int64_t kScriptCopiedValuesPerInstruction = 1;
// What a lookup costs, in instructions, for each table of a chain of __index or __newindex tables that it passes
// through: a raw lookup that misses and the read of a metatable's field take the time of two instructions. A chain of
// a few tables, as a class's through its bases, is charged nothing.
inline constexpr int64_t kScriptChainedTableCost = 2;
// What a call from a script into the core, or from the core back into a script, counts for. Either takes the time of
// a hundred instructions or more, and a loop of them must end as soon as a loop of instructions.
inline constexpr int64_t kScriptCallCost = 100;
// What the first string of each text costs that is short enough for Lua to intern (see InternedTexts): making a
// number into text, hashing it and a block of its own take a few hundred nanoseconds, the time of a hundred
// instructions.
inline constexpr int64_t kScriptNewTextCost = 100;
// What a stack overflow costs beyond the instructions that led to it: a recursion that fills the stack grows it, and
// its call records, through a million slots and a quarter of a million records, and frees them again, in about 190 ms.
inline constexpr int64_t kScriptStackOverflowCost = 40'000'000;
// A full collection reads every block of the heap: for the collections that the duel's course must not see, which
// are charged, this many bytes of heap count as one instruction. A full heap of small tables takes about 80 ms.
inline constexpr size_t kScriptCollectedBytesPerInstruction = 16;
// A confirmed reading of a full heap refuses those that would hold much without reading it again (see
// Memory::confirmed_in), until a call of the duel's ends with nothing of it refused: that call may have let go of what
// it held, and the next such request is decided on a fresh reading. Beyond this many in an action, the reading stands
// for the rest of it, so that a hostile card whose calls alternate with the hoarders' buys only a few readings.
inline constexpr int kScriptReadingsRenewedPerAction = 4;
// Lua's own collector runs by a debt that every allocation adds to, the host's questions' too, which a replay never
// asks: its steps and sweeps, and the moment it marks the place of a cleared key dead, would fall elsewhere in a room
// than in its replay, and a key written again takes its old place or a new one, which may grow the table, by that. So
// it is stopped, and the duel collects in full at moments of its own course alone: once its own calls have asked for
// a third as many bytes since the last collection as the duel held after it, or this many at the least, at the next
// call from the core or look of the hook outside the host's questions. A full collection leaves what is live, however
// much garbage the questions made. The random duels then peak at what they did at Lua's own pace, in the same time.
inline constexpr size_t kScriptLeastCollectedGrowth = size_t{256} << 10;
inline constexpr size_t kScriptCollectedGrowthShareOfHeld = 3;
// Resuming a coroutine comes after the core has carried out what it yielded for: a loop that yields must end about as
// soon as a loop of instructions does. In the overtime it is the call's own (see kScriptOvertimeOwnCallBudget): a call
// yields some seventy-five times there beyond its first few resumes before it is stopped.
inline constexpr int64_t kScriptResumeCost = 2000;
// What the core's call of an effect's function costs, beyond its instructions: the unit that runs it, the record of a
// continuous effect, the coroutine that the interpreter makes for it and collects again. Where the clones of one
// effect answer an event by the hundred thousand, each of their runs takes three to five microseconds even when its
// function does nothing, the time of a thousand instructions, so that they spend the action's budget in well under a
// second.
inline constexpr int64_t kScriptCoroutineStartCost = 1000;
// When the action's budget (or the questions') is spent, the functions are weighed by what they caused: each by what
// it spent, with what the runs that its events started spent on its account, and without what its own such runs spent
// on the raiser's (see kScriptAnswerOnRaisersAccount). The heaviest function that weighs this much is silenced, alone,
// or with its whole card or file when two of its functions do, or it lost one before in the same action; or a card or
// file whose other functions weigh this much together, so that a loop spread over the functions of a card, or over
// the cards of a package, stops with them. Then all are weighed again, the silenced answering for every run they
// started and every run of theirs, and the next heaviest is silenced, until none weighs this much: the honest card
// whose answer a raiser ran again and again, and the honest raiser of a few events that an answer ran away on, go on.
// No honest card comes near it: the most that one card spends of an action, over the starter set's puzzles and 10,000
// random duels, is about 115,000, the values it reads of other cards included. Only loading the shared scripts spends
// more, up to 1.2 million, in a setup call of its own that nothing else shares.
inline constexpr int64_t kScriptOffenderInstructions = 500'000;
// What a function that an event started spends, for each raise that starts it, on the account of the run that raised
// the event, when the offenders are weighed, and so on up to the run that no event started: a card that raises an
// event over and over weighs for what the honest answers to it spend, and an answer weighs for what it spends beyond
// this at each raise, however many clones of it answer the raise; and a raiser takes on no more than this for each
// event it raised, however many functions answer it, what is beyond it staying with the answers. It is most of what
// one honest card spends of a whole action at the most, so that an honest answer weighs for itself a small part of the
// least that offends at worst, and a fifth of the least that offends, so that the few events of an honest card weigh
// it little beside an answer that ran away on them, which is silenced first and then answers for all of it. A call
// that the core makes within such a run (a value function, a filter) is a run that the run started.
inline constexpr int64_t kScriptAnswerOnRaisersAccount = 100'000;
// What a call that the core makes within another, a value function that the caller reads or a filter that it gives,
// may spend each time it is called and still have all of it on its caller's account (see ScriptRunaways::Leave): a
// caller that reads an honest value over and over weighs for all of it, and a value function that spends more at one
// read keeps all that it spends there, so that the bound of a call that reads it a thousand times stops the value
// function and not the reader. It is some thirty per cent above the most that one such call spends over the starter
// set's puzzles and 10,000 random duels, about 23,000, and a sixteen-hundredth of a call's budget: a hostile value that
// spends a little less is stopped with its reader's call only once that reads it sixteen hundred times, and an honest
// caller that reads it a few times takes on little of it beside the least that offends.
inline constexpr int64_t kScriptNestedCallOnCallersAccount = 30'000;
// A call within another that puts more than this on its caller's account is heavier than any honest one: about a
// tenth above the most that one spends over the same duels, about 23,000. It stays its function's through the calls
// that pass it on, and goes back to it from the first of them that keeps what it spent, for being over the share: an
// honest value that reads a hostile value twice, at a little under the share each time, is over the share for it, and
// without this would weigh for both reads at each of its own. A call of less, but more than kScriptBigNestedCall by
// itself, goes back to its function from the first call that ends over the share (see ScriptRunaways::Leave); the rest
// of a value of this much or less is an honest one's, which its reader weighs for.
inline constexpr int64_t kScriptHeavyNestedCall = 25'000;
// A call within another that spends more than this by itself, without the calls within it, is big: two of them put any
// caller over the share. It is above the most that one such call spends with the calls within it over the same duels,
// so above what an honest one spends by itself (a fusion's check of its materials comes to 18,400 in random duels): a
// hostile value that reads an honest one twice is the one that pays for both reads.
inline constexpr int64_t kScriptBigNestedCall = 23'000;
// A call within another that makes no more calls within it than this makes few: an honest value reads a handful of
// other cards' values, where a caller that loops over its reads makes hundreds. One that makes few, spends no more than
// kScriptBigNestedCall itself, and ends over the share by its reads caused that no more than the values it read did:
// an honest value that reads a hostile one two, three or ten times, each read within what an honest value spends,
// looks the same as a hostile value that reads an honest one, a fusion's check of its materials, as often. Neither is
// silenced for it where a caller that loops reads it: what it spent at each of those reads is the caller's, which
// caused it. A call that makes more calls than this keeps all that they put on its account, as it loops itself. Where
// the action's bound weighs the functions, neither the call nor the values it read weighs for it, and its caller weighs
// for kScriptHeavyNestedCall of it, as for the heaviest light read: thousands of calls that each read such a value once
// weigh for their function, whichever value is the hostile one, and an honest card that reads it a few times, or loops
// over it, weighs no more for it than for as many light reads.
inline constexpr int kScriptFewNestedCalls = 16;
// What a function, or a card or file, must weigh with what the calls within it put on its account before that counts
// for it when offenders are weighed. A hostile value function that spends a little under the share at each read,
// beside a runaway of its card's that spends the action, would otherwise have an honest card that reads it at a few
// dozen cards, as a filter over a group does, weigh the least that offends; to weigh this, an honest card would read
// such a value at over two hundred and sixty cards in one action, while a reader that runs away on reads weighs it
// soon. It is sixteen times the least that offends, and a nineteenth of the action's budget: readers spread over more
// cards than that are left to the overtime, which weighs what they read for them.
inline constexpr int64_t kScriptBorrowedCountsFrom = 16 * kScriptOffenderInstructions;
// A function, or a card or file, offends only with this share of what the heaviest of the action weighs, where that is
// more than the least: the least is this share of a call's budget, so that nothing changes until the heaviest weighs
// more than a call may spend, by running again and again. Beside such a runaway, a card that weighs a little over the
// least did not cause the excess, and goes on in the overtime. A loop spread evenly, over many functions or cards, is
// still silenced at once, as each of them spent as much as the heaviest; what is spared of an uneven spread is left to
// the overtime and to the share that is kept (see kKeptShareOfPool).
inline constexpr int64_t kOffendingShareOfHeaviest = kScriptInstructionBudget / kScriptOffenderInstructions;
// What the core writes and raises for an action is shared alike: past its cap, the function that wrote this share of
// it is silenced, or else the card or file whose functions did together.
inline constexpr int64_t kSilencedShareOfPool = 64;
// Once the budget is spent, the scripts of the action (or the questions) may run on by this share of it, so that the
// honest ones after the silenced go on, but no further: whatever runs away in an action, by many cards each silenced in
// turn, by the functions of one card, or by calls that each run out of their own budget, the action runs at most half
// as much again as its budget, about 1.8 seconds of plain script time in all, well within the clock. Where a runaway
// ended the budget early, the overtime has the rest of the budget as well, and the action spends no more (see
// kScriptActionBudget). Each plain loop of a distinct card spends at most what a call may spend of its own there (see
// kScriptOvertimeOwnCallBudget), and a loop of filters or yields a little more: past about 1,150 of the one, or 700 to
// 1,040 of the other, in one action, the overtime is spent, and the action refuses the calls after them.
inline constexpr int64_t kOvertimeShareOfPool = 2;
// The most that an action may spend, its budget and its overtime together.
inline constexpr int64_t kScriptMostActionInstructions =
    kScriptActionBudget + kScriptActionBudget / kOvertimeShareOfPool;
// Once the overtime is spent as well, the cards and files that weigh the most of the action are silenced, the heaviest
// first, until the others weigh no more than this share of the budget together: over seven times the largest action of
// the starter set, and far less than the budget, so that what is left of many hostile cards that each stayed under the
// least that offends never spends the next action, and the honest cards, which spend the least, run in it.
inline constexpr int64_t kKeptShareOfPool = 8;
// The overtime is given a step at a time, and each time it runs out the offenders are looked for again: a runaway that
// starts in overtime is silenced having spent at most the least that offends and a step.
inline constexpr int64_t kScriptOvertimeStep = 250'000;
// In the overtime, what a call may spend in all before a full collection that it needs stops it by its own bound: the
// least that offends, some four times what one honest card spends of a whole action, and far less than the charge of
// reading a full heap.
inline constexpr int64_t kScriptOvertimeCallBudget = kScriptOffenderInstructions;
// In the action's overtime, what an owner that holds little may still be granted of a full heap in the action, where
// the full collection that would decide its request on what is live would take its call past kScriptOvertimeCallBudget:
// every byte that its calls ask for counts, garbage and all. What is so granted comes out of a room of its own, this
// share of the cap, taken from the top of the duel's reserve, which no other request of the duel's is decided on: the
// hoarders' allowances leave no garbage in the way of another owner's request or of the core's records for it, and the
// process holds no more than the cap. At each full collection, which reads what is live, the room is given back what
// each owner no longer holds of its grants; what it keeps stays there, out of the duel's part. An honest effect's run
// asks for a few kilobytes; a hoarder that first looks like one is stopped, as before, at its first request past its
// allowance, and a hundred and twenty-eight of them that keep what they were granted take the room for good.
inline constexpr size_t kScriptOvertimeAllowance = size_t{16} << 10;
inline constexpr size_t kScriptOvertimeAllowancesShareOfCap = 128;
// In the overtime, what a call may spend of its own before it is stopped by its own bound, and its running function
// silenced, counted from the moment the overtime began: its own instructions, and what a library function does for
// what it asked (the cards it looks through, the messages it writes); what the calls that it gives the core spend of
// their own (a filter, or a library function given as one, or a value of its own card's: a function of its own card
// or file), beyond the first few of them; and each resume after the first few, for a fixed cost (see
// kScriptResumeCost), whatever the core did for what it yielded for. Left out are the calls of other cards' functions
// that the core makes within it (their values, which keep accounts of their own), and the core's walks of the effects
// that answer the events it raises, whose size other cards decide. Each runaway of a distinct script that meets the
// overtime then spends little more than this of it, whether it loops on its own instructions, on filters or on yields:
// the overtime holds about 1,150 plain loops of distinct cards, and 700 to 1,040 loops of filters, raises, damage or
// recovery, and the honest scripts after them still run. The most that one call spends of its own so in the
// players' actions, over the starter set's puzzles and 10,000 random duels, is about 52,000: this is nearly three
// times that. (A setup loads the scripts, whose compiling is charged for its worst case, up to 1.2 million, in an
// action of its own.) An honest card filters about a thousand cards in one call in the overtime, at some 200
// instructions a card beyond the first few: a pass over every card of a real duel (some 200) four times, or over one
// player's piles (at most 75) a dozen times, but not one pass over a pile of thousands, as a puzzle may lay (up to
// kDuelCardCap); and yields some ninety times.
inline constexpr int64_t kScriptOvertimeOwnCallBudget = 150'000;
// Of the calls that a call gives the core, since its own began to count, so many are left out of its own: the most that
// one call makes over the same duels is 62 such calls (a link summon's check of its materials, which spends 178,000
// with them). A loop of filters spends the first few in about two thirds as much of the overtime as the rest. Another
// card's value that the call reads counts the calls it gives apart.
inline constexpr int kScriptOwnGivenCallsLeftOut = 256;
// And of what those first few spend of their own, no more than this in all: the same check spends some 116,000 in
// them, and counts 52,000 of its own with the rest (36,000 without it); a loop of few but heavy filters counts all that
// they spend beyond it.
inline constexpr int64_t kScriptOwnGivenLeftOut = 100'000;
// And so many of its resumes: the most that one call resumes over the same duels is 13 times. Each resume beyond them
// counts kScriptResumeCost of its own: a call that resumed twice as often would count 20,000 of its own for them, a
// seventh of its own bound. A loop of yields spends the first few in about a fifth as much of the overtime as the rest.
inline constexpr int kScriptOwnResumesLeftOut = 16;

class ScriptBudget : private CollationCharges {
  // What a run of calls spends together: the calls of one action, or the host's questions between two replies.
  struct Pool {
    int64_t limit;
    int64_t used = 0;
    int64_t overtime = 0;           // Given past the limit, once it was reached, for the honest scripts to go on.
    int64_t given_to_overtime = 0;  // What a runaway left of the limit (see kScriptActionBudget).
    int64_t runaways_spent = 0;     // What the calls that ran away spent in all (see kScriptActionBudget).
    bool refusal_logged = false;    // Once spent, its refusals are logged once.
    bool closed = false;            // The clock ran out on it, or its overtime: nothing reopens it.

    int64_t left() const { return closed ? 0 : limit - given_to_overtime + overtime - used; }
    int64_t most_overtime() const { return limit / kOvertimeShareOfPool + given_to_overtime; }
    bool spent() const { return left() <= 0; }
  };

 public:
  explicit ScriptBudget(int64_t instructions = kScriptInstructionBudget, int64_t action = kScriptActionBudget,
                        size_t memory_cap = kScriptMemoryCap);
  ~ScriptBudget();
  ScriptBudget(const ScriptBudget&) = delete;
  ScriptBudget& operator=(const ScriptBudget&) = delete;

  // A new interpreter that allocates from this budget and watches its instructions, and places its strings by a seed
  // that `seed`, the duel's, stands for (see string_seed). The caller closes it by Close, before the budget goes. Null
  // when the system gives no room for the interpreter, or for the arena of its objects.
  lua_State* NewState(uint32_t seed);
  void Close(lua_State* state);
  // A full collection of Lua's own, off the duel's course, for what reads the heap it leaves: the questions' strings
  // lie in Lua's table of strings while it runs (see QuestionStrings).
  void CollectNow(lua_State* state);
  // A full collection at a moment of the duel's course outside any call, for the core to learn what scripts can still
  // reach: it reads the heap as any other of the duel's collections does.
  void CollectOffCalls(lua_State* state) { Collect(state); }
  // The budget of the interpreter that `state` is a thread of, and the same where an interpreter may have none.
  static ScriptBudget& Of(lua_State* state);
  static ScriptBudget* Find(lua_State* state);

  // A script writes a key into a table through Lua's own path for a key that the table does not hold, or for a place
  // whose value is nil (see core/script/table_writes.cpp): the writers of each table of 256 places or more are
  // counted, one for each key that takes a place, since the table's last growth, and whoever wrote the most keeps the
  // parts that its next growth makes, hash part and array alike, whoever wrote the key that grew it.
  class TableWrite {
   public:
    TableWrite(lua_State* state, const void* table);
    ~TableWrite();
    TableWrite(const TableWrite&) = delete;
    TableWrite& operator=(const TableWrite&) = delete;
    // Where a key takes a place: one of the hash part's free places, or the place of the array for integer key
    // `place` + 1.
    static constexpr size_t kHashPlace = SIZE_MAX;
    // The key is in: `fills` where its value is not nil and it took `place`.
    void Written(bool fills, size_t place);

    struct Writing {
      const void* table = nullptr;
      const void* node = nullptr;  // The table's hash part and array before the write, which a growth replaces.
      const void* array = nullptr;
      bool followed = false;  // Whether the table was of a size whose writers are counted, before the write.
      bool grew = false;
    };

   private:
    ScriptBudget* budget_;
    const void* table_;
    Writing outer_;
  };
  // A thread for a coroutine of the core's, watched as well (the hook belongs to each thread), and left on `state`'s
  // stack. The stack of the host's questions' thread is theirs from the start.
  lua_State* NewThread(lua_State* state, bool for_questions = false);

  // What a coroutine has spent of its call's budget, kept with it from one resume to the next: the core's call is the
  // whole of it, however often it yields.
  struct Spent {
    int64_t instructions = 0;
    ScriptSpending output;
    bool begun = false;
    ScriptRun run = 0;             // Its run, once an event started it or it raised one (see ScriptRun).
    bool watchful = false;         // As its call was when it last yielded (see kScriptLongString).
    int64_t own_from = 0;          // As its call's was when it last yielded (see Call::own_from).
    uint64_t own_in_overtime = 0;  // As its call's was then (see Call::own_in_overtime).
    int given_calls = 0;           // As its call's were then (see Call::given_calls).
    int64_t given_left_out = 0;
    int resumes = 0;
  };

  // Scripts run only inside one of these. The outermost is a call from the core: it starts a fresh count for its
  // thread, or, for a coroutine, goes on with what it had spent. Once the budget is spent, every further instruction
  // fails, so a script that catches the error and tries again meets it again, until the outermost call returns to the
  // core. A call that the core makes within it (a value function, a filter) spends from what its caller has left; when
  // it runs away and is silenced alone, its caller goes on with what it had left as that call began.
  class Run {
   public:
    // `function` is the one that spends: what it spends, less the calls within it, is its own.
    Run(ScriptBudget& budget, lua_State* state, const ScriptFunction& function = {})
        : budget_(budget), spent_(nullptr), caller_used_(budget.call_.used) {
      budget_.Enter(state, nullptr, function);
    }
    Run(ScriptBudget& budget, lua_State* state, Spent& coroutine, const ScriptFunction& function)
        : budget_(budget), spent_(&coroutine), caller_used_(budget.call_.used) {
      budget_.Enter(state, spent_, function);
    }
    ~Run() { budget_.Leave(spent_, caller_used_); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    ScriptBudget& budget_;
    Spent* spent_;
    int64_t caller_used_;  // What the call around it had spent as it began, when it is a call within one.
  };

  // The calls from the core that begin while one lives run for the event that the run `cause` raised: what they spend,
  // up to kScriptAnswerOnRaisersAccount a run, weighs for the raiser's function when the action's budget is spent.
  class CausedBy {
   public:
    CausedBy(ScriptBudget& budget, ScriptRun cause, uint64_t raise)
        : budget_(budget),
          callers_(std::exchange(budget.cause_, cause)),
          callers_raise_(std::exchange(budget.cause_raise_, raise)) {}
    ~CausedBy() {
      budget_.cause_ = callers_;
      budget_.cause_raise_ = callers_raise_;
    }
    CausedBy(const CausedBy&) = delete;
    CausedBy& operator=(const CausedBy&) = delete;

   private:
    ScriptBudget& budget_;
    ScriptRun callers_;
    uint64_t callers_raise_;
  };
  // While a copied script sets up a card for the call of a script that asked for the copy, the heap that it makes is
  // that caller's, as the effects and functions that it makes are (see DuelInstance::CopyKeeper): a card that copies
  // another's setup a thousand times holds what the copies hold, and is silenced for it, never the copied card.
  // Answers the keeper before. What one copy makes for its copier is bounded, with the copies that it makes in turn
  // (see kScriptMostMadeByACopy): beyond that the copied script is refused and silenced for its hoard, never the
  // copier, which asked for one copy.
  ScriptOwner ExchangeCopyKeeper(const ScriptOwner& keeper);
  const ScriptOwner& copy_keeper() const { return copy_keeper_; }
  // Numbers each event that the core raises, in the order raised (see RaisedEvent::raise).
  uint64_t NumberRaise() { return ++raises_; }
  // The run whose events the core raises now, to be kept with them: the running call's, or, while none runs, that of
  // the coroutine `waiting`, of `function`, for which the core works. None for the host's questions.
  ScriptRun RaisingRun() { return call_.depth > 0 && !in_host_query() ? runaways_.RaisingRun() : 0; }
  ScriptRun RaisingRun(Spent& waiting, const ScriptFunction& function) {
    return in_host_query() ? 0 : runaways_.RaisingRun(waiting.run, function);
  }
  bool in_call() const { return call_.depth > 0; }

  // The core begins an action, which lasts until the duel asks for a reply or ends: the calls from here on share a
  // fresh action budget and action clock. A reply also begins a fresh budget for the host's questions.
  void StartAction();
  void EndAction();
  bool in_action() const { return action_.open; }

  // A call that sets the duel up (placing a card, loading a puzzle) is an action of its own, whose spending is set
  // aside when it ends. Its scripts are timed by the call's clock; the core's own work in it is short.
  class Setup {
   public:
    explicit Setup(ScriptBudget& budget);
    ~Setup();
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

   private:
    ScriptBudget& budget_;
    Pool action_pool_;
    bool in_action_;
  };

  // The host asks something of the duel (a room describes the cards that a message moved), between two batches of an
  // action or between two actions. Its scripts spend from the budget of the host's questions, never the action's, so
  // that what the host asks, which a replay does not, cannot change the duel's course.
  //
  // This is the one count of the host's questions: the duel and the interpreter ask it whether one is in progress.
  class HostQuery {
   public:
    explicit HostQuery(ScriptBudget& budget);
    ~HostQuery();
    HostQuery(const HostQuery&) = delete;
    HostQuery& operator=(const HostQuery&) = delete;

    // The host may ask while it answers (a log handler that describes a card): only the outermost question begins and
    // ends the work around it.
    bool outermost() const { return budget_.host_query_depth_ == 1; }
    // Ends the outermost question's share of the questions' clock while it is still a question, so that what the clock
    // silences is logged as silenced for the questions; the end of the question does it otherwise.
    void EndClock();

   private:
    ScriptBudget& budget_;
    int64_t began_ = 0;  // The thread's processor time, in nanoseconds, as the outermost question began.
    bool clock_ended_ = false;
  };
  // Whether the scripts running now answer a question of the host's: they must not change the duel.
  bool in_host_query() const { return host_query_depth_ > 0; }
  // Whether the table, function or thread at `object` was made in the question in progress, and so is nothing of the
  // duel's, which may see no change that a question makes (see core/script/question_writes).
  // The name of __newindex, as this interpreter interns it, that the questions' instructions look up.
  const void* newindex_name() const { return newindex_name_; }
  void set_newindex_name(const void* name) { newindex_name_ = name; }
  bool MadeInThisQuestion(const void* object) const {
    const uint64_t number = creation_order_.NumberOf(object);
    return number <= question_numbers_from_ && number > creation_order_.next_for_host();
  }
  // Whether the host's questions answer without scripts until the next reply: the clock ran out on them, or their
  // budget and its overtime did.
  bool questions_closed() const { return host_queries_.closed; }
  // Whether the orderings of strings are charged for what they collate. Where they are not, a single ordering may run
  // long: the looks that meet it weigh it, and only the clock ends one that they miss.
  bool counts_collations() const { return counts_collations_; }
  // How many outermost questions of the host's have begun, over the life of the interpreter: what a script is given to
  // remember in one lasts until the next begins.
  uint64_t host_queries_begun() const { return host_queries_begun_; }

  // The function at `index` of the stack, as the bounds know it, when it runs for `owner`.
  ScriptFunction FunctionAt(lua_State* state, int index, const ScriptOwner& owner) const;
  // The card whose script the innermost function of Lua's on the stack, from `innermost_level` out, belongs to: that
  // of its card's file, or of the card whose script made its chunk with `load`. A function of a shared script, or of a
  // chunk that a shared script made, is nobody's.
  ScriptOwner WriterAt(lua_State* state, int innermost_level) const;
  // `load` compiles a chunk for the card whose script calls it (see CreationOrder::MadeSince).
  CreationOrder::Mark MarkBeforeCompile() const { return creation_order_.Now(); }
  void NoteCompiled(const CreationOrder::Mark& since, const ScriptOwner& maker) {
    creation_order_.MadeSince(since, maker.code);
  }
  // Alike, for a value that the caller knows is a function.
  ScriptFunction KnownFunctionAt(lua_State* state, int index, const ScriptOwner& owner) const;
  // A function that ran away is called no more: in the duel, or, when it ran away answering the host, in the host's
  // questions only, so that what the host asks never changes the duel.
  bool IsSilenced(const ScriptFunction& function) const { return runaways_.IsSilenced(function, in_host_query()); }
  // While it lasts, the calls that the core makes within the running call keep all that they spend on their own
  // account, not their caller's (see ScriptRunaways::KeepCallsOwn), where `keep` says so.
  class CallsOnTheirOwnAccount {
   public:
    CallsOnTheirOwnAccount(ScriptBudget& budget, bool keep)
        : runaways_(keep ? &budget.runaways_ : nullptr), mark_(keep ? runaways_->KeepCallsOwn() : 0) {}
    ~CallsOnTheirOwnAccount() {
      if (runaways_) runaways_->GiveBackKeepCallsOwn(mark_);
    }
    CallsOnTheirOwnAccount(const CallsOnTheirOwnAccount&) = delete;
    CallsOnTheirOwnAccount& operator=(const CallsOnTheirOwnAccount&) = delete;

   private:
    ScriptRunaways* runaways_;
    size_t mark_;
  };
  // Whether the duel has silenced anything at all: until it has, the core need not ask about its functions.
  bool SilencesAny() const { return runaways_.SilencesAny(); }
  // Silences a card or file as a whole for what its script would have the core keep, beyond any bound of what it
  // spends: its error names it, and nothing of its own runs any more.
  void SilenceHoarder(const ScriptOwner& owner) { runaways_.SilenceOwner(owner, in_host_query()); }
  bool HasNewlySilenced() const { return runaways_.HasNewlySilenced(); }
  // A call that fails within a call that was silenced, which then fails in turn, logs nothing: the silenced call's
  // line says what ran out and whom it silenced.
  std::vector<ScriptRunaways::Silenced> TakeNewlySilenced() {
    if (FailsTowardsSilenced()) return {};
    return runaways_.TakeNewlySilenced();
  }
  bool FailsTowardsSilenced() const { return call_.spent && runaways_.RunsSilenced(); }
  // What the core wrote and raised for a library function of the running call. Answers what the core's call has
  // written and raised in all, over every resume of a coroutine.
  const ScriptSpending& NoteOutput(const ScriptSpending& output) {
    runaways_.Wrote(output);
    return call_.output += output;
  }
  // What the core wrote and raised between two calls from the core, which came of the earlier: it counts for the
  // function of that call, towards the action's caps, and for no call.
  void NoteOutputOfLastCall(const ScriptSpending& output) { runaways_.WroteAfterLastCall(output); }
  // Work that the core did for the scripts between two calls from the core, such as walking the effects that answer
  // the events after an operation: it spends from the action, up to what the action has left, so that the action ends
  // by its budget and never by the clock. It counts for no function: the core's course walks there after an honest
  // call as after any other, the effects that it meets are charged as they run, and the many effects of one card that
  // it meets are that card's (see SpendFor).
  void SpendBetweenCalls(int64_t instructions);
  // Work that the core did for a function that does not run, such as meeting the many effects of its card in the walks
  // of an event that another card raised: it spends from the action, up to what the action has left, as that
  // function's own and no call's, so that the action's budget, once spent, silences the card whose effects they are
  // and never the one that raised the event; for a card or file as a whole (ScriptFunction::Kind::kOwner), that card's
  // or file's. Without a function, it counts for nobody.
  void SpendFor(const std::optional<ScriptFunction>& function, int64_t instructions);
  // The running call wrote or raised more than one call may: it fails, and its function is silenced when it ends. It
  // ran away, as one that meets its call's budget does (see kScriptActionBudget).
  void NoteCallWroteTooMuch(SpendingKind kind) {
    call_.ran_out = kind;
    if (!in_host_query()) runaway_met_ = true;
  }
  // The action wrote or raised more than it may: silences the function that wrote the most of it, if one wrote at least
  // `least`. Answers whether that function is running now.
  bool SilenceTopWriter(SpendingKind kind, int64_t least);
  // What the functions silenced in this action had written and raised, which the action's count sets aside.
  ScriptSpending TakeOutputSetAside() { return std::exchange(output_set_aside_, {}); }
  // The card or file whose functions spent the most of the action so far.
  ScriptOwner TopSpenderOfAction() { return runaways_.TopSpender(spent_); }

  // Once the budget of the action or of the host's questions is spent, or the clock has stopped the duel, every call
  // fails at once: only the first of those errors is worth a line in the log. Answers whether this one is.
  bool ShouldLogError();
  // A call that its overtime stopped within the allocator fails by Lua's own error of a refusal, which the allocator
  // cannot raise otherwise: the text of that error, when it is that refusal's, is what the call was stopped for.
  // Answers whether the call that failed was so stopped, once.
  bool TakeStopInAllocator() { return std::exchange(stopped_in_allocator_, false); }
  static const char* SpentText();

  // Whether the clock has stopped the duel, and then the script that it stopped, as the log names it ("c10001", or the
  // puzzle's file). Every later call fails at once.
  bool stopped() const { return stopped_; }
  const std::string& stop_reason() const { return stop_reason_; }
  // The error that says so, for the log.
  std::string StopText() const;
  // The host knows whose effect it called, and names the script that the clock stops. Without one, the outermost
  // script function on the stack is named by its chunk.
  void SetStopNamer(std::function<std::string()> namer) { namer_ = std::move(namer); }
  // For the core between two of its steps, where it may stop safely: whether the duel stops, now or before, because
  // the clock has run out, while the core worked or a script ran.
  bool StopsAtSafePoint();

  // For each library function that a script calls. Raises the script error once the budget is spent.
  void ChargeLibraryCall(lua_State* state) {
    NoteChange();
    ChargeWork(state, kScriptCallCost);
  }
  // For work done in C, where the hook does not see it: charged before it starts, and refused, as the script error,
  // when it would take more than is left.
  void ChargeWork(lua_State* state, int64_t instructions);
  // Alike, for the core's own work for the running call (walking the effects that answer the events it raises): it is
  // no part of what the call spends of its own.
  void ChargeCoreWork(lua_State* state, int64_t instructions) {
    if (instructions > 0) call_.own_from += instructions;
    if (call_.own_stop != kNoOwnStop) SetOwnStop();
    ChargeWork(state, instructions);
  }

  // What the core keeps in its own memory for the objects that scripts make through it (effects, groups, tokens)
  // counts against the cap as well. Reserving raises the script error when the cap would be passed; the bytes are
  // released when the object goes.
  void ReserveCoreMemory(lua_State* state, size_t bytes);
  void ReleaseCoreMemory(size_t bytes) { memory_.core_bytes -= std::min(bytes, memory_.core_bytes); }
  // What was reserved for an object that stays until the duel ends or its script lets it go (an effect, a card, a kept
  // group), which no collection frees, is in its keeper's holding of the duel too, as its heap is: a card that keeps a
  // hoard of effects holds much, is refused the reserve and is the one silenced at a full heap, never the honest card
  // that holds the most text beside it. What a host's question keeps is nobody's. Answers the place of the holding, to
  // be let go of with the object (the reservation is released apart).
  HeapOwners::Index HoldKept(const ScriptOwner& keeper, size_t bytes);
  void LetGoOfKept(HeapOwners::Index keeper, size_t bytes) { memory_.owners.Remove(keeper, bytes); }
  // What the core holds for a card's script on its own course, such as the record of an effect that waits to run,
  // counts against the cap and in that card's holding, so that a hoard of waiting clones is its maker's, until the
  // core lets it go. It is never refused: the core keeps it outside any call, where no error could be raised. Answers
  // the place of the holding, for the release.
  HeapOwners::Index HoldCoreMemory(const ScriptOwner& owner, size_t bytes);
  // Alike, for what the core may do without, such as the record of an effect that waits to run or a candidate of a
  // prompt: it is refused as the owner's own request would be, by what is live, and an owner that does not hold little
  // is silenced for its hoard, so that the core leaves the rest of it out while the honest cards' go on in the reserve.
  // A card or file that is silenced as a whole is refused at once: nothing of its own runs. Answers the place of the
  // holding, or nothing when refused.
  std::optional<HeapOwners::Index> TryHoldCoreMemory(const ScriptOwner& owner, size_t bytes);
  // The owners that held little, and were refused such a record all the same, since the last look: nothing could be
  // freed for them, and the effect that would have run or been offered is lost, which the log must say.
  std::vector<ScriptOwner> TakeRefusedRecords() { return std::exchange(memory_.refused_records, {}); }
  bool HasRefusedRecords() const { return !memory_.refused_records.empty(); }
  // The core lets go of a value that it held or wrote over, which may leave it dead.
  void NoteLetGo() { NoteChange(); }
  void ReleaseCoreMemory(HeapOwners::Index owner, size_t bytes) {
    ReleaseCoreMemory(bytes);
    memory_.owners.Remove(owner, bytes);
  }

  // For a library function that will build `bytes` in Lua's auxiliary buffer, whose growth meets the cap without the
  // collection that Lua makes before it refuses anything else: where the heap would not hold them, a full collection
  // comes first, and only what is live decides. A refusal then is the script error, charged for the collection.
  void MakeRoom(lua_State* state, size_t bytes) { MakeRoom(state, bytes, bytes); }
  // For a build that needs at least `least` bytes and may need as many as `most`: the collection comes first where the
  // most would not fit, and only the least can be refused.
  void MakeRoom(lua_State* state, size_t least, size_t most) { MakeRoom(state, least, most, most); }
  // For a build made a piece at a time, whose buffer asks for no more than `next` bytes before room is made again: the
  // heap is not read while they fit on it as it is, garbage and all, for then no garbage can refuse them.
  void MakeRoom(lua_State* state, size_t least, size_t most, size_t next);
  // Raises the script error of a refusal for want of memory, its text formatted as luaL_error does. The text is made
  // where no request is refused, and none is charged: at a full heap, a refusal of its own would read the whole heap
  // again, and leave the error without the place of the call that asked.
  [[noreturn]] static void RaiseRefusal(lua_State* state, const char* format, ...);

  // Writes into tables that every script shares: each function that the core keeps into the references, and each new
  // global, the name of a card script that the core loads or a script's own (see shared_tables). What such a write
  // grows the table by belongs to whoever holds the table's parts, who decides whether it may be had, and the call that
  // writes is charged for at most a card's share of the reserve: a card that fills the table to the brink cannot hand
  // its doubling to the honest card whose key comes next.
  class SharedTableWrite {
   public:
    SharedTableWrite(ScriptBudget& budget, const void* table);
    // For the globals, whose parts nobody holds once every script shares them, as nobody holds the references': what
    // the write grows them by is nobody's, and whether it may be had is decided by what the writer holds, so that a
    // card that hoards is refused and an honest one is not.
    struct NobodysParts {};
    SharedTableWrite(ScriptBudget& budget, NobodysParts);
    // A new global of a script's, whose key is counted in the holding `counted` (kNobody for none), counts in the
    // holding of the running call's owner from now on (see HeapOwners::kGlobalKeyBytes), which this answers. The
    // host's questions make no globals.
    HeapOwners::Index CountGlobalKey(HeapOwners::Index counted) const;
    ~SharedTableWrite() { budget_.memory_.shared = {}; }
    SharedTableWrite(const SharedTableWrite&) = delete;
    SharedTableWrite& operator=(const SharedTableWrite&) = delete;

   private:
    ScriptBudget& budget_;
  };

  // The core's own handles and references are never refused memory, nor charged for it: a failure half-way would
  // leave an object that the core holds without its handle. They are few, and scripts cannot make them grow beyond
  // the duel's cards.
  class CoreAllocation {
   public:
    explicit CoreAllocation(ScriptBudget& budget) : budget_(budget) { ++budget_.memory_.core_allocations; }
    ~CoreAllocation() { --budget_.memory_.core_allocations; }
    CoreAllocation(const CoreAllocation&) = delete;
    CoreAllocation& operator=(const CoreAllocation&) = delete;

   private:
    ScriptBudget& budget_;
  };

  // Figures, over the life of the interpreter. Calls and actions are counted to the nearest kScriptHookInterval.
  size_t heap_bytes() const { return HeldBytes(); }
  size_t peak_heap_bytes() const { return memory_.peak_heap_bytes; }
  // The most that the duel held, heap and core together, as the core held more for a card's script on its own course.
  size_t peak_held_with_core_bytes() const { return memory_.peak_held_with_core; }
  // What the duel holds now, heap and core together, as its requests are decided by.
  size_t held_with_core_bytes() const { return DuelHeldBytes() + memory_.core_bytes; }
  // What a card or file holds now, and the most that one has held.
  size_t held_by(const ScriptOwner& owner) const { return memory_.owners.HeldBy(owner); }
  size_t peak_owner_bytes() const { return memory_.owners.peak(); }
  // The full collections made so that only what is live decides a request that the core may do without.
  uint64_t collections_for_requests() const { return memory_.collections; }
  // The full collections that read the duel's heap: its own, and Lua's in answer to a refusal.
  uint64_t full_collections() const { return memory_.full_collections; }
  int64_t largest_call() const { return largest_call_; }
  // The most that one call spent of its own, without the calls that the core made within it; and in the players'
  // actions, outside the setups, where an action's overtime may meet it.
  int64_t largest_own_call() const { return largest_own_call_; }
  int64_t largest_own_call_outside_setups() const { return largest_own_call_outside_setups_; }
  // The most calls of its own card's or file's functions that one call gave the core, and the most resumes of one
  // call, in the players' actions (see kScriptOwnGivenCallsLeftOut).
  int most_given_calls() const { return most_given_calls_; }
  int most_resumes() const { return most_resumes_; }
  int64_t largest_nested_call() const { return runaways_.largest_nested_call(); }
  size_t most_functions_kept_apart() const { return runaways_.most_functions_kept_apart(); }
  int64_t most_nested_passed_over_share() const { return runaways_.most_passed_over_share(); }
  int64_t largest_action() const { return largest_action_; }
  // The most that one card spent of an action, its functions together.
  int64_t largest_card_action() const { return std::max(largest_card_action_, runaways_.MostSpentByACard()); }

  // The order in which the interpreter made the tables and functions that are alive.
  const CreationOrder& creation_order() const { return creation_order_; }

  // Only the benchmark turns the hook and the charges off, to weigh what they cost. It counts from the next call from
  // the core.
  static void EnableHook(bool enabled);

  // For the watchdog's thread. A call from the core is in progress while the call number is odd, and an action while
  // the action number is. Expiring a call or an action still in progress makes it fail by the clock.
  static bool InProgress(uint32_t number) { return number % 2 == 1; }
  uint32_t call_number() const { return clock_.call_number.load(std::memory_order_acquire); }
  uint32_t action_number() const { return clock_.action_number.load(std::memory_order_acquire); }
  // The processor clock of the thread that runs the action in progress.
  clockid_t running_clock() const { return clock_.thread_clock.load(std::memory_order_relaxed); }
  // The processor time that the host's questions have taken, over the duel: an action's clock leaves it out, as a
  // replay never asks them.
  std::chrono::nanoseconds question_time() const {
    return std::chrono::nanoseconds(clock_.question_time.load(std::memory_order_acquire));
  }
  // When the question in progress began, by the same clock; nothing while none is. Read before the time above.
  std::optional<std::chrono::nanoseconds> question_began() const {
    const int64_t began = clock_.question_began.load(std::memory_order_acquire);
    if (began == kNoQuestion) return std::nullopt;
    return std::chrono::nanoseconds(began);
  }
  void ExpireCall(uint32_t call) { clock_.expired_call.store(call, std::memory_order_release); }
  void ExpireAction(uint32_t action) { clock_.expired_action.store(action, std::memory_order_release); }

 private:
  // The core's call into scripts in progress, with the calls it makes back into them.
  // Its flags lie together: the record is made afresh at each call from the core, and a smaller one is quicker to
  // clear.
  struct Call {
    int depth = 0;  // Calls into scripts in progress; the first is the core's.
    bool spent = false;
    bool spent_by_pool = false;  // The action's budget, or the questions', ran out first.
    // The call ran out of its instructions within a call that the core made inside it, and its top spender was
    // silenced as that ended: as the call ends, no other is.
    bool runaway_silenced = false;
    // It made a long string, or a look met long work: its looks come more often (see kScriptLongString).
    bool watchful = false;
    int64_t used = 0;
    ScriptSpending output;  // What the core wrote and raised for it.
    // The bound of its own that the call ran out of, when it did: its top spender is silenced as it ends.
    std::optional<SpendingKind> ran_out;
    int64_t runaway_spent = 0;   // What the top spender that runaway_silenced names had spent of the call.
    lua_State* state = nullptr;  // The thread that the core called.
    // What the innermost call of the call had spent, as counted in `used`, when it began, with what the calls that the
    // core made within it have spent since: what `used` has grown by beyond this is that call's own. In the action's
    // overtime, `used` may reach `own_stop` and no more (see kScriptOvertimeOwnCallBudget); elsewhere there is none.
    int64_t own_from = 0;
    int64_t own_stop = kNoOwnStop;
    // What the innermost call may spend of its own in the overtime: the whole bound, or, for a call that its caller
    // gave the core (see OwnFrame::given), what its caller has left of it.
    int64_t own_allowance = kScriptOvertimeOwnCallBudget;
    ScriptOwnerId owner;  // Of the innermost call's function.
    // The overtime that its own counts in (see overtimes_begun_): what it spent before that overtime began is left out.
    uint64_t own_in_overtime = 0;
    // The calls that it gave the core, and its resumes, since its own began to count: the first few are left out of it
    // (see kScriptOwnGivenCallsLeftOut).
    int given_calls = 0;
    int64_t given_left_out = 0;  // What the calls left out spent of their own, that was left out of it.
    int resumes = 0;
    // What this thread's orderings had collated as the call last charged them (see CollatedSoFar).
    Collated collated_seen;
  };
  struct Action {
    Pool pool;
    bool open = false;
  };
  // The interpreter's heap, and what the core keeps for scripts beside it.
  struct Memory {
    size_t heap_bytes = 0;
    size_t core_bytes = 0;  // Reserved for objects that the core keeps for scripts.
    size_t peak_heap_bytes = 0;
    size_t peak_held_with_core = 0;  // What the duel held, the core's part included, as the core held more for a card.
    size_t tagged_bytes = 0;         // What the blocks' tags count beyond their own bytes (see HeapOwners).
    // The last request refused: Lua asks again, alike, once a full collection has freed what it could.
    struct Request {
      const void* block = nullptr;
      size_t old_size = 0;
      size_t new_size = 0;
      bool operator==(const Request&) const = default;
    } refused;
    int core_allocations = 0;
    // The shared table that the core is writing into, and whose its parts are.
    struct SharedWrite {
      bool active = false;
      HeapOwners::Index owner = HeapOwners::kNobody;
    } shared;
    bool making_thread = false;
    bool making_questions_thread = false;
    // The block of the main thread, which holds the interpreter's global state too.
    void* state_block = nullptr;
    size_t state_block_size = 0;
    StructureBlocks structure;
    const void* string_table = nullptr;  // Lua's table of strings, never counted nor refused.
    size_t string_table_bytes = 0;
    HeapOwners owners;
    // Whatever may have left some of the heap dead: each block asked for, grown or freed, each call and resume begun
    // or ended, each library function of the core that a script calls, and each value that the core lets go. A script
    // may drop what it holds without asking for anything, but the core does not run between its instructions: while
    // this stays as the last full collection for the core's own request left it, nothing in the heap is dead. The
    // host's questions change nothing of the duel's, and what they leave dead is theirs, which decides no request of
    // the duel's: they count no change, or the room would read the heap again where its replay never does.
    uint64_t changes = 0;
    uint64_t collected_at = ~uint64_t{0};
    uint64_t collections = 0;       // Made to decide a request by what is live.
    uint64_t full_collections = 0;  // The duel's own, and Lua's after a refusal.
    // The allocator's requests, numbered, and the last table's part that one made: Lua grows a table by making its new
    // part, setting the size of its array and freeing its old part, in three requests one after another (see
    // PassGrowth).
    uint64_t requests = 0;
    struct NewPart {
      void* block = nullptr;
      size_t size = 0;
      int64_t charge = 0;
      uint64_t request = 0;
    } new_part;
    // The table that a script's key goes into now, and who wrote the keys of each table of 256 places or more
    // since its last growth, by the count of their keys, in the order of their first (see TableWrite).
    TableWrite::Writing writing;
    struct TableWriters {
      std::vector<std::pair<HeapOwners::Index, uint32_t>> keys;
      // The places of the array that a counted key has filled: one cleared and filled again counts once.
      std::vector<bool> filled_places;
    };
    std::unordered_map<const void*, TableWriters> table_writers;
    size_t table_bytes = 0;  // What Lua asks for a table, which frees its writers' count.
    // What the duel's own calls have asked for since the last full collection, and what the duel held after it (see
    // kScriptLeastCollectedGrowth), short strings included (see CountGrowth).
    size_t grown_since_collection = 0;
    size_t held_after_collection = 0;
    // What the duel held as the last full collection left it, and in which action (0 for none): a request that would
    // make its asker hold much, and that the open half did not hold even then, is refused on it in the same action,
    // without reading the whole heap again (see RefusedByTheLastCollection). What each owner held then is noted too.
    struct LastLive {
      uint32_t action = 0;
      size_t duel_held = 0;
    } last_live;
    // A script may let go of a hoard without asking for anything, which no cheap sign tells: the readings of an action
    // decide alone only once a collection made for a request that the one before it would have refused refused that
    // request as well, so that hoarders that ask in turn are read for twice at most, while a request after a drop, in
    // an action where no such collection has yet been made, is decided on what is live. The action where one was.
    uint32_t confirmed_in = 0;
    // A request of the duel's was refused in the running call from the core, which then ends with nothing let go of
    // that a reading would miss; and how many readings the action has taken afresh so (see
    // kScriptReadingsRenewedPerAction), in the action that the first names.
    bool refused_in_call = false;
    struct Renewed {
      uint32_t action = 0;
      int readings = 0;
    } renewed;
    // The request that Lua is collecting for now is one that the action's reading would have refused: a refusal after
    // the collection confirms the action's readings.
    bool rechecking = false;
    // Lua's own full collection is stopped for the one refusal that was so decided, and runs again after it.
    bool emergency_stopped = false;
    // The reserve's last share, which opens only once a refusal at the brink has silenced the one who holds the most
    // for the modest owner that asked, so that the asker is granted what it asked for that time (see ReserveTop).
    bool last_share_open = false;
    // What the holders silenced at the brink for the owners that hold little held then, which the core's records for
    // those owners may stand on once the reserve is full (see kScriptLentBySilencedShareOfCap).
    size_t lent_by_silenced = 0;
    // What each owner that held part of the heap as the reserve's last share opened may grow by on that room: its
    // even part of the most that may be lent, whatever the number of owners that come or grow after.
    size_t lent_share = 0;
    // The owners that held little and were refused a record of the core's all the same, the last first, for the log.
    std::vector<ScriptOwner> refused_records;
    // What each owner was granted on its allowance in the overtime of the action that this names, by code and file.
    struct Allowances {
      uint32_t action = 0;
      std::unordered_map<uint64_t, size_t> granted;
    } allowances;
    // What the allowances' room holds, by code and file: what each owner was granted since the last full collection,
    // and of what it was granted before, as much as its live holding has grown beyond what it held live before its
    // first grant; and all that together.
    struct OnAllowance {
      ScriptOwner owner;
      size_t live_before = 0;
      size_t bytes = 0;
    };
    std::unordered_map<uint64_t, OnAllowance> on_allowances;
    size_t allowed = 0;
    // A question asked past its share: it was given the block, for a refusal would set off Lua's own full collection,
    // and its call fails at its next instruction.
    bool question_out_of_memory = false;
  };
  // Shared with the watchdog's thread, which reads the numbers and the clock, and may expire the call or the action.
  struct Clock {
    std::atomic<uint32_t> call_number{0};
    std::atomic<uint32_t> action_number{0};
    std::atomic<clockid_t> thread_clock{0};
    std::atomic<uint32_t> expired_call{0};    // Never odd unless the watchdog has expired that call.
    std::atomic<uint32_t> expired_action{0};  // Likewise for actions.
    std::atomic<int64_t> question_time{0};    // In nanoseconds.
    std::atomic<int64_t> question_began{kNoQuestion};
  };
  static constexpr int64_t kNoQuestion = -1;
  static constexpr int64_t kNoOwnStop = INT64_MAX;

  // What the function at `index`, whose object is at `address`, is known by, worked out afresh.
  ScriptFunction::Kind IdentityOf(lua_State* state, int index, const void* address, uint64_t& id) const;
  static void* Allocate(void* budget, void* block, size_t old_size, size_t new_size);
  void* Refuse();
  // Answers whether it collected.
  bool CollectDead(lua_State* state);
  void NoteChange() {
    if (!in_host_query()) ++memory_.changes;
  }
  // `state` is the call's where an error may be raised, else none.
  void ChargeCollection(lua_State* state);
  bool AskerPaysForCollection(const ScriptOwner& asker, size_t taken);
  // Whether the running call, in the action's overtime, is stopped by its own bound for a charge of `instructions`.
  bool OvertimeStopsCall(int64_t instructions);
  bool OvertimeWouldStopCall(int64_t instructions) const {
    return ChargesAllocations() && !in_host_query() && action_.pool.overtime != 0 &&
           call_.used + instructions > kScriptOvertimeCallBudget;
  }
  // Whether a request of `growth` bytes, which the full heap refuses unless a collection finds it room, may be granted
  // on its asker's allowance in the overtime instead (see kScriptOvertimeAllowance); and granting it.
  bool OvertimeAllowanceCovers(size_t growth) const;
  void GrantOvertimeAllowance(size_t growth);
  bool GrantsOnOvertimeAllowance(size_t growth) {
    if (!OvertimeAllowanceCovers(growth)) return false;
    GrantOvertimeAllowance(growth);
    return true;
  }
  // Where that allowance does not cover it either: whether an owner that asks within its share of what the silenced
  // lend, in the overtime, silenced the top holder for it, as a refusal at the brink would after its collection, so
  // that more is lent; the caller asks again (see kScriptLentBySilencedShareOfCap).
  bool LendsInOvertime(size_t taken);
  void StopEmergencyCollection();
  void* RefuseWithoutCollecting();
  // A full collection, on the duel's course alone: never while the host asks, and never because it asked.
  void Collect(lua_State* state);
  // Notes what is live, just after a full collection of the duel's.
  void NoteLive();
  // Whether the asker of a request that grows the duel by `growth`, of which it would hold `taken`, would hold much,
  // and the running action's last full collection left less of the open half than `growth`: the hoarders that answer
  // one event at a full heap are refused in turn on one reading of it, which the cost of each would otherwise spend the
  // action on. Such a refusal is made without reading the heap again only once the action's readings are confirmed (see
  // Memory::confirmed_in); until then the heap is read for it, at the asker's cost, and a refusal then confirms them.
  bool RefusedByTheLastCollection(size_t growth, size_t taken) const;
  bool ReadingDecides() const { return memory_.confirmed_in == action_number(); }
  void ConfirmReading() {
    memory_.confirmed_in = action_number();
    memory_.refused_in_call = true;
  }
  void NoteRefusedInCall() {
    if (!in_host_query()) memory_.refused_in_call = true;
  }
  void RenewReadingAfterCall();
  // Silences the asker for it, and stops Lua's full collection for this refusal.
  void RefuseOnTheLastCollection();
  // A charge that the running call pays alone, not its pool.
  void ChargeCallAlone(int64_t instructions);
  void ChargeCollectionOfRefusal(bool hoards);
  void CollectWhenDue(lua_State* state) {
    if (memory_.grown_since_collection >=
            std::max(kScriptLeastCollectedGrowth, memory_.held_after_collection / kScriptCollectedGrowthShareOfHeld) &&
        !in_host_query())
      Collect(state);
  }
  void CountGrowth(size_t kind, size_t old_size, size_t new_size);
  void RunOutInQuestion(size_t taken);
  static void CountHook(lua_State* state, lua_Debug* record);
  static int NextHookInterval(int64_t used, bool watchful);
  static int64_t WorkBeyondInstructions(const JoinedValues::Work& work, int interval);
  static bool IsLongWork(const JoinedValues::Work& work);
  // The running call made a long string: it is watchful from here on, and so is every call of the duel after it.
  void Watch();
  static constexpr uint64_t kHookIntervalMixer = 0x9E3779B97F4A7C15;
  static constexpr int kHookIntervalShift = 29;
  void Arm(lua_State* state, int interval) const;
  void Enter(lua_State* state, Spent* coroutine, const ScriptFunction& function);
  void Leave(Spent* coroutine, int64_t caller_used);
  void StopRunawayWithin(int64_t caller_used);
  int64_t SilenceIdleRunawayOfCall();
  void BeginCall();
  void EndCall();
  Pool& pool() { return in_host_query() ? host_queries_ : action_.pool; }
  int64_t call_limit() const {
    return in_host_query() ? std::min(instructions_, kScriptHostQueryCallBudget) : instructions_;
  }
  bool Charge(int64_t instructions);
  // Most charges leave room in the call and its pool, and only count.
  bool Spend(int64_t instructions) {
    Pool& spending = pool();
    if (call_.spent || stopped_ || instructions >= call_limit() - call_.used || instructions >= spending.left() ||
        instructions >= call_.own_stop - call_.used) {
      return SpendNearTheBounds(instructions);
    }
    call_.used += instructions;
    spending.used += instructions;
    spent_ += instructions;
    return true;
  }
  bool SpendNearTheBounds(int64_t instructions);
  // As a call that ran away ends, once the action's calls that ran away have spent a call's budget in all, what is left
  // of the action's budget goes to its overtime, which begins without looking for offenders: none spent the budget (see
  // kScriptActionBudget). What the honest calls spent does not count: it would let a cheap runaway after them do so.
  void GiveBudgetToOvertime();
  // Sets where the innermost call's own spending stops it: in the action's overtime alone.
  void SetOwnStop();
  // The innermost call that the core made within the call ends: what it spent is no part of its caller's own, but
  // for what it spent of its own where the caller gave it.
  void LeaveOwnFrame();
  size_t GivenCallsOpen() const;
  void NoteOwnSpent(int64_t own) {
    if (in_host_query()) return;
    largest_own_call_ = std::max(largest_own_call_, own);
    if (setups_ == 0 && action_.open)
      largest_own_call_outside_setups_ = std::max(largest_own_call_outside_setups_, own);
  }
  // Most looks at the count find nothing made since the last, and only check.
  void SettleNewBlock() {
    SettleNewText();
    if (const int64_t instructions = memory_.structure.Settle()) Spend(instructions);
  }
  void SettleNewText() {
    if (texts_.waiting()) SettleWaitingText();
  }
  void SettleWaitingText();
  void ChargeCountdown();
  int64_t CollatedSinceSeen();
  bool ChargeCollated() override;
  void ChargeStackOverflow();
  void SilenceOffenders(Pool& spending, int64_t charge);
  bool SilenceRunawayOfCall(SpendingKind kind);
  std::optional<ScriptRunaways::Silenced> SilenceTopOfPool(SpendingKind kind, int64_t least);
  void SetAsideOutput(const ScriptRunaways::Silenced& silenced);
  void CloseQuestions();
  bool ChargesAllocations() const;
  int64_t NewBlockCharge(size_t bytes) const;
  int64_t ChargedInstructions(size_t bytes) const;
  void ChargeAllocation(bool grows, size_t old_size, size_t new_size);
  [[noreturn]] void RaiseSpent(lua_State* state);
  bool ClockRanOut() const;
  bool CallClockRanOut() const;
  bool ActionClockRanOut() const;
  [[noreturn]] void StopByClock(lua_State* state);
  void Stop(std::string reason);
  std::string NameStopped() const;
  size_t HeldBytes() const;
  // What the duel holds of the heap, without what the host's questions hold, which a replay never asks.
  size_t DuelHeldBytes() const { return HeldBytes() - std::min(memory_.owners.held_in_questions(), HeldBytes()); }
  // What reading the duel's heap in a full collection is charged: its own holdings alone, so that a room and its
  // replay pay alike whatever a question's value function left.
  int64_t CollectionCharge() const {
    return static_cast<int64_t>(DuelHeldBytes() / kScriptCollectedBytesPerInstruction);
  }
  // The least that the next full collection will be charged, from what the last one found live: known before it runs,
  // and alike in a room and its replay.
  int64_t LastReadingCharge() const {
    return static_cast<int64_t>(memory_.held_after_collection / kScriptCollectedBytesPerInstruction);
  }
  ScriptOwner MakingOwner() const;
  bool CopyMakes() const { return copy_keeper_.known() && !in_host_query(); }
  void NoteCopyMade(size_t bytes, const void* fresh);
  void SettleCopyFresh(const void* stack);
  std::optional<ScriptOwner> CopyHoarder(size_t taken) const;
  size_t LeftByCopies(const ScriptOwner& maker) const;
  void EndCopyMaking();
  HeapOwners::Index AllocatingOwner();
  ScriptOwner DecidingOwner() const;
  bool HoldsLittle(const ScriptOwner& owner, size_t taken) const;
  size_t MemoryLeft(size_t taken) const;
  // What the duel may hold beside the questions' share of the cap, of which half is open to all; and its top, less the
  // room of the overtime's allowances, which the owners that hold little fill it to.
  size_t DuelPart() const { return memory_cap_ - memory_cap_ / kScriptQuestionsShareOfCap; }
  size_t DuelTop() const { return DuelPart() - memory_cap_ / kScriptOvertimeAllowancesShareOfCap; }
  // What the duel holds, heap and core together, as its requests are decided by: without what the allowances of the
  // overtime granted and may still hold, which has a room of its own.
  size_t DuelDecidingHeld() const {
    const size_t held = DuelHeldBytes() + memory_.core_bytes;
    return held - std::min(held, memory_.allowed);
  }
  // At a full collection: gives the room back what each owner's live holding shows it no longer holds of its grants.
  void GiveBackAllowances();
  // What the owners that hold little may fill of a part of the cap.
  size_t ReserveTop(size_t part, bool question) const;
  bool DuelHasRoomFor(const ScriptOwner& owner, size_t bytes) const;
  // Answers whether it silenced another in the asker's place, who holds little and may now have the last share.
  bool SilenceHolder(size_t taken);
  // `live`: by what each holder held at the last full collection and still holds, where no collection comes first.
  bool SilenceTopHolderFor(const ScriptOwner& asker, bool question, size_t taken, bool live = false);
  // Whether the owner, with the `taken` bytes of its request, stays within its share of the room that the silenced
  // lend, once the reserve is full (see kScriptLentBySilencedShareOfCap).
  bool WithinLentShare(const ScriptOwner& owner, size_t taken) const;
  // Whether the owner asks past its share of that room, or has none: it grows the full heap on its own.
  bool PassesLentShare(const ScriptOwner& owner, size_t taken) const {
    return memory_.last_share_open && !in_host_query() && !WithinLentShare(owner, taken);
  }
  bool ChargeRefusal(const Memory::Request& request, size_t taken);
  bool RefusesGrowth(size_t old_size, size_t new_size, size_t taken, bool fresh) const;
  // Outside a script the core is pushing its own arguments, and a refusal there would have nobody to catch it.
  bool MayRefuse() const { return call_.depth > 0 && memory_.core_allocations == 0; }
  void FollowStringTable(const void* block, const void* moved, size_t size);
  void TagNew(void* block, size_t kind, size_t size, bool structural, bool in_arena);
  bool MakesInArena(size_t kind, size_t size) const;
  static void* Place(ScriptBudget& budget, void* block, size_t old_size, size_t new_size, bool in_arena);
  // `written` where the block is the array of the table that a script's key goes into.
  void TagResized(void* block, size_t old_size, size_t new_size, bool structural, bool written);
  void Untag(void* block, size_t size);
  void Retag(void* block, size_t size, HeapOwners::Index owner);
  void PassGrowth(void* old_part, size_t old_size, uint64_t request);
  // Whether the growth of a part of a table that `filler` holds, by `writer`, to `size` bytes, stays the filler's.
  bool FillerKeepsGrowth(HeapOwners::Index filler, HeapOwners::Index writer, size_t size) const;
  // The writer of the most keys since the last growth of the table that a script's key grows now, where it is
  // followed; the growth is then over, and the count begins again for the parts that it makes.
  std::optional<HeapOwners::Index> KeeperOfGrowth();
  void CountTableWriter(const void* table, size_t place);
  // The charge of that growth counts for the filler, and not for the writer's function.
  void ChargeFiller(HeapOwners::Index filler, int64_t charge);

  const int64_t instructions_;
  Call call_;
  Action action_;
  const size_t memory_cap_;
  Pool host_queries_{kScriptHostQueryBudget};
  int host_query_depth_ = 0;
  uint64_t host_queries_begun_ = 0;
  const void* newindex_name_ = nullptr;
  uint64_t question_numbers_from_ = 0;  // The number of the first object that the question in progress made, if any.
  int64_t question_time_at_reply_ = 0;
  int64_t spent_ = 0;    // Every instruction charged, over the interpreter's life.
  ScriptRun cause_ = 0;  // Of the calls from the core that begin now (see CausedBy).
  ScriptOwner copy_keeper_;
  // What the copy that runs has made for its copier, every growth counted as it is asked for, garbage included, so that
  // the collector's pace decides nothing; by the script whose call made it, in the order of their first blocks. A new
  // block of no kind is counted until the next request proves it a stack that moved (see StructureBlocks).
  struct CopyMaking {
    size_t made = 0;
    std::vector<std::pair<ScriptOwner, size_t>> by;
    const void* fresh = nullptr;
    size_t fresh_size = 0;
    size_t fresh_maker = 0;
  } copy_making_;
  // What the copies of each script have made beyond what each may make freely, by code and file.
  std::unordered_map<uint64_t, size_t> left_by_copies_;
  uint64_t cause_raise_ = 0;
  uint64_t raises_ = 0;
  ScriptRunaways runaways_;
  ScriptSpending output_set_aside_;
  Memory memory_;
  // Where the duel makes the objects that Lua places by their address (see ObjectArena); the host's questions make
  // theirs elsewhere, so that a room's objects lie where its replay's do.
  ObjectArena arena_{memory_cap_};
  bool arena_collected_ = false;  // The arena refused a block so that Lua would collect in full before it asks again.
  InternedTexts texts_;
  EmergencyCollections emergency_;  // Stopped while the host asks.
  QuestionStrings question_strings_;
  bool collecting_ = false;  // The duel's own collection runs.
  lua_State* main_state_ = nullptr;
  HookCountdown countdown_;
  JoinedValues joins_;
  // The interpreter orders strings through the program's strcoll, which charges what they collate as it goes; where it
  // does not, the looks charge the orderings that they meet (see CountsCollationsOf).
  bool counts_collations_ = false;
  CreationOrder creation_order_;
  Clock clock_;
  // The duel's own scripts have made a long string, which any later call may order or look up: every call from the
  // core, and every resume, is watchful from then on, the host's questions included (see kScriptLongString). What the
  // questions make does not count, since a replay never asks them.
  bool duel_made_long_strings_ = false;
  bool stopped_ = false;
  bool stop_logged_ = false;
  bool stopped_in_allocator_ = false;  // See TakeStopInAllocator.
  std::string stop_reason_;
  std::function<std::string()> namer_;
  int64_t largest_call_ = 0;
  int64_t largest_action_ = 0;
  int64_t largest_card_action_ = 0;
  // Of each caller of a call that the core made within the call, the innermost last: its Call::own_from,
  // own_allowance and owner, what the call had spent as the one within it began, and whether the one within it is a
  // function of the caller's own card or file (a filter that it gave, a library function given as one, a value of its
  // own card's), which the caller asked the core to call: what that spends of its own is its caller's own as well.
  struct OwnFrame {
    int64_t own_from = 0;
    int64_t used = 0;
    int64_t own_allowance = 0;
    ScriptOwnerId owner;
    // The caller's counts of the calls it gave (Call::given_calls, given_left_out), which the one within, where it is
    // another card's value, begins afresh, and gives back as it ends.
    int given_calls = 0;
    int64_t given_left_out = 0;
    bool given = false;
    bool left_out = false;  // One of the first few given calls (see kScriptOwnGivenLeftOut).
  };
  std::vector<OwnFrame> own_from_of_callers_;
  int setups_ = 0;  // Setups in progress.
  // The overtimes begun over the interpreter's life: what a call spent of its own before the one that runs began is
  // no part of what it may spend of its own in it.
  uint64_t overtimes_begun_ = 0;
  void CountOwnFromNow();
  int64_t largest_own_call_ = 0;
  int64_t largest_own_call_outside_setups_ = 0;
  int most_given_calls_ = 0;
  int most_resumes_ = 0;
  // A call of the action met a bound of its own before the action's, and its caller, if any, does not go on: its budget
  // goes to the overtime as the outermost call ends, once the action's runaways have spent as much as a call may.
  bool runaway_met_ = false;
};

// What the core holds for a card's script on its own course (see ScriptBudget::HoldCoreMemory), released when it goes:
// it moves with the object that it stands for. The budget must outlive it.
class HeldCoreMemory {
 public:
  HeldCoreMemory() = default;
  HeldCoreMemory(ScriptBudget& budget, const ScriptOwner& owner, size_t bytes)
      : budget_(&budget), owner_(budget.HoldCoreMemory(owner, bytes)), bytes_(bytes) {}
  // Nothing when the owner may not hold it (see ScriptBudget::TryHoldCoreMemory).
  static std::optional<HeldCoreMemory> Try(ScriptBudget& budget, const ScriptOwner& owner, size_t bytes) {
    const std::optional<HeapOwners::Index> index = budget.TryHoldCoreMemory(owner, bytes);
    if (!index) return std::nullopt;
    return HeldCoreMemory(budget, *index, bytes);
  }
  HeldCoreMemory(HeldCoreMemory&& other) noexcept
      : budget_(std::exchange(other.budget_, nullptr)), owner_(other.owner_), bytes_(other.bytes_) {}
  HeldCoreMemory& operator=(HeldCoreMemory&& other) noexcept {
    if (this != &other) {
      Release();
      budget_ = std::exchange(other.budget_, nullptr);
      owner_ = other.owner_;
      bytes_ = other.bytes_;
    }
    return *this;
  }
  ~HeldCoreMemory() { Release(); }

 private:
  HeldCoreMemory(ScriptBudget& budget, HeapOwners::Index owner, size_t bytes)
      : budget_(&budget), owner_(owner), bytes_(bytes) {}

  void Release() {
    if (budget_) budget_->ReleaseCoreMemory(owner_, bytes_);
    budget_ = nullptr;
  }

  ScriptBudget* budget_ = nullptr;
  HeapOwners::Index owner_ = HeapOwners::kNobody;
  size_t bytes_ = 0;
};

// Raises the script error while the host is asking about the duel (see ScriptBudget::HostQuery): what its questions
// run must leave the duel as it was, its random numbers included, since a replay never asks them.
void CheckDuelMayChange(lua_State* state);

}  // namespace vantor
