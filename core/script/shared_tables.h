// The globals and tables that every script shares: the libraries (Duel, Card, string, ...), the metatable of strings,
// and what the shared scripts define, their functions and their own tables such as the metatable of an act. A card that
// replaced one of them, or filled it with a trap, would catch every other card's call in a loop of its own, and the
// bounds would silence the honest card for it. Once the shared scripts are loaded, none of them can be changed: a
// write raises a script error that names what it would change, however it is made (an assignment, rawset, the table
// library, a metatable, or a chunk loaded with one of them as its globals).
//
// Scripts see each shared table as an empty proxy whose metatable, which they cannot reach, reads from a view of it and
// refuses every write. A view is a copy whose tables are proxies in turn, so that no read leads to a table that can be
// changed; a table that holds no other table, and has no metatable, is its own view. The shared scripts keep their own
// tables as they were, and the core its metatables of cards, effects and groups, so that a method is found as fast as
// before: getmetatable answers the proxy. The frozen globals move behind the globals table, which still takes the
// scripts' new globals; the growth of its parts that a new global causes is nobody's, as the references' is (see
// ScriptBudget::SharedTableWrite), and never the honest card's whose key comes after another's fill, while each key of
// a script's counts in the holding of the card or file that made it, as the most that it can grow them by.
//
// next and pairs walk a proxy as its view and the globals with the frozen ones, in the order of key_order; rawget and
// rawlen read them alike.
#pragma once

struct lua_State;

namespace vantor {

// Pushes the record of what each proxy serves, and of the frozen globals behind the globals table: next goes by it.
// It is empty until FreezeSharedTables fills it.
void PushSharedViews(lua_State* state);

// Freezes every global there is and every table that they reach, through their fields, metatables and the upvalues
// of their functions, and the metatable of strings. Call it once the shared scripts are loaded, before any card's.
void FreezeSharedTables(lua_State* state);

// Replaces the table of a card's script on top of the stack, once the script has run, by a proxy as every shared table
// has, named `name`: the card's handles still find its functions in the table itself, but no script can change it,
// nor another card's cards through it. Its proxies cost little: they share their metatables, and the walk skips what
// FreezeSharedTables visited. Answers false, with the table popped, when it could not be made.
bool FreezeCardScript(lua_State* state, const char* name);

}  // namespace vantor
