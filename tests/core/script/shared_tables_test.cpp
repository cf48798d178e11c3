// What every script shares cannot be changed by any of them, and reads as it did.
#include <string>
#include <utility>

#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

class SharedTables : public DuelTest {
 protected:
  SharedTables() {
    Field(0, Monster(101));
    RunLua(R"(function Keys(t)
                local keys = {}
                for k in pairs(t) do keys[#keys + 1] = tostring(k) end
                return table.concat(keys, ' ')
              end
              function Copy(t)
                local copy = {}
                for k, v in pairs(t) do copy[k] = v end
                return copy
              end
              act = ActOf(Effect.CreateEffect(Find(101))))");
  }
};

// Each way into a shared table, a library's, the globals, the metatable of strings, or a table of the shared scripts,
// is refused with an error that names what it would change.
TEST_F(SharedTables, EveryWayToChangeOneIsRefused) {
  const std::pair<const char*, const char*> kCases[] = {
      {"Duel.Recover = nil", "Duel.Recover"},
      {"Duel.Helper = print", "Duel.Helper"},
      {"rawset(Card, 'GetCode', print)", "Card.GetCode"},
      {"CanDraw = nil", "CanDraw"},
      {"rawset(_G, 'AddEffect', print)", "AddEffect"},
      {"ZONE_HAND = 0", "ZONE_HAND"},
      {"_G._G = {}", "_G"},
      {"table.insert(string, print)", "string[1]"},
      {"table.move({1}, 1, 1, 1, table)", "table[1]"},
      {"getmetatable(Effect.CreateEffect(Find(101))).SetLabel = print", "Effect.SetLabel"},
      {"getmetatable(getmetatable(Find(101))).IsFaceup = print", "Card.IsFaceup"},
      {"getmetatable('').__index.rep = print", "string.rep"},
      {"getmetatable('').__index = nil", "getmetatable('').__index"},
      {"rawset(getmetatable(''), '__index', {})", "getmetatable('').__index"},
      {"getmetatable(act).Heal = print", "Act.Heal"},
      {"Effect.CreateEffect(Find(101)).__index.SetLabel = print", "Effect.SetLabel"},
      {"rawset(Group.CreateGroup().__index, 'GetCount', print)", "Group.GetCount"},
      {"act.__index.Heal = print", "Act.Heal"},
      {"DiscardACard.possible.own = 1", "DiscardACard.possible.own"},
      {"load('Recover = print', 'trap', 't', Duel)()", "Duel.Recover"},
      {"local _ENV = Duel  GetLP = nil", "Duel.GetLP"},
      {"setmetatable({}, Duel)  Duel.Recover = nil", "Duel.Recover"},
  };
  for (const auto& [lua, field] : kCases) {
    EXPECT_FALSE(RunLua(lua)) << lua;
    EXPECT_THAT(TakeScriptErrors(),
                ElementsAre(HasSubstr("cannot change " + std::string(field) + ", which every script shares")))
        << lua;
  }
  const std::pair<const char*, const char*> kMetatables[] = {
      {"setmetatable(_G, {__index = print})", "_G"},
      {"setmetatable(Effect, nil)", "Effect"},
      {"setmetatable(getmetatable(''), {})", "getmetatable('')"},
  };
  for (const auto& [lua, table] : kMetatables) {
    EXPECT_FALSE(RunLua(lua)) << lua;
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("cannot change the metatable of " + std::string(table))))
        << lua;
  }
  EXPECT_EQ(Eval("Duel.Recover ~= nil, Duel.Helper, ZONE_HAND ~= 0, ('ab'):rep(2), #string"), "true nil true abab 0");
}

// A script walks a shared table, reads it raw and asks for its metatable as before, and its new globals are its own.
TEST_F(SharedTables, ReadAsBefore) {
  const std::pair<const char*, const char*> kCases[] = {
      {"Keys(math) == Keys(Copy(math)), Keys(Card) == Keys(Copy(Card)), #Keys(Duel) > 0", "true true true"},
      {"next(Duel) ~= nil, rawget(Duel, 'GetLP') == Duel.GetLP, rawget(_G, 'Duel') == Duel", "true true true"},
      {"getmetatable(Duel), getmetatable(_G), getmetatable('').__index == string", "nil nil true"},
      {"getmetatable(act).Heal ~= nil, getmetatable(act).__index == getmetatable(act)", "true true"},
      {"Card.__index == Card, getmetatable(getmetatable(Find(101))) == Card", "true true"},
      {"type(DiscardACard.possible.filter), DiscardACard.possible.own == ZONE_HAND", "function true"},
  };
  for (const auto& [lua, answer] : kCases) EXPECT_EQ(Eval(lua), answer) << lua;
  RunLua("mine = 1  mine = 2  rawset(_G, 'raw_mine', 3)");
  EXPECT_EQ(Eval("mine, raw_mine, rawget(_G, 'mine')"), "2 3 2");
  EXPECT_EQ(Eval("Copy(_G).Duel == Duel, Copy(_G).mine, Copy(_G).raw_mine"), "true 2 3");
}

// Another card's script, the tables it holds and the metatables its functions hand out read as the card left them, and
// every write into them is refused with the name of what it would change.
TEST_F(SharedTables, AnotherCardsScriptReadsAsItWasLeft) {
  DefineScript("./script/c103.lua", R"(function c103.initial_effect() end
                                       c103.list = {10, 20, 30}
                                       local made = {__index = {kind = 'made'}}
                                       function c103.Make() return setmetatable({}, made) end)");
  Field(0, Monster(102).With("").Alias(103));
  const std::pair<const char*, const char*> kReads[] = {
      {"Keys(c103), c103.list[2], #c103.list, rawlen(c103.list), rawget(c103, 'list')[3]",
       "Make __index initial_effect list 20 3 3 30"},
      {"getmetatable(c103) == Card, c103.IsFaceup == Card.IsFaceup, c103.__index == c103", "true true true"},
      {"c103.Make().kind, getmetatable(Find(103)) == c103, #c103", "made true 0"},
  };
  for (const auto& [lua, answer] : kReads) EXPECT_EQ(Eval(lua), answer) << lua;
  const std::pair<const char*, const char*> kWrites[] = {
      {"c103.IsFaceup = print", "c103.IsFaceup"},
      {"c103.list[1] = 0", "c103.list[1]"},
      {"rawset(c103.__index, 'Make', print)", "c103.Make"},
      {"getmetatable(c103.Make()).__index.kind = 'trap'", "made.__index.kind"},
  };
  for (const auto& [lua, field] : kWrites) {
    EXPECT_FALSE(RunLua(lua)) << lua;
    EXPECT_THAT(TakeScriptErrors(),
                ElementsAre(HasSubstr("cannot change " + std::string(field) + ", which every script shares")))
        << lua;
  }
  EXPECT_EQ(Eval("c103.list[1], c103.Make().kind"), "10 made");
}

// A card's script that keeps another card's tables, or its script, reads them as that card left them. A function of the
// other card that the script keeps is frozen with it as it is then: a metatable that the function made since its own
// card's freeze, here as the keeping card's script loaded, cannot be changed through what it hands out. Nor can a table
// that is its own __index, the script table or a class of the script's, through the __index of what looks fields up in
// it.
TEST_F(SharedTables, AnotherCardsTablesKeptInAScriptReadAsTheyWereLeft) {
  DefineScript("./script/c103.lua", R"(function c103.initial_effect() end
                                       c103.list = {10, 20, 30}
                                       c103.nested = {inner = {5}}
                                       local made
                                       function c103.Make()
                                         made = made or {__index = {kind = 'made'}}
                                         return setmetatable({}, made)
                                       end
                                       local Class = {kind = 'class'}
                                       Class.__index = Class
                                       function c103.New() return setmetatable({}, Class) end)");
  DefineScript("./script/c104.lua", R"(function c104.initial_effect() end
                                       c104.list, c104.nested, c104.script = c103.list, c103.nested, c103
                                       c104.Make = c103.Make
                                       c104.Make())");
  Field(0, Monster(102).With("").Alias(103));
  Field(0, Monster(105).With("").Alias(104));
  EXPECT_EQ(Eval("c104.list[2], #c104.list, c104.list == c103.list, c104.nested.inner[1], c104.script.list[3], "
                 "c104.script.IsFaceup == Card.IsFaceup"),
            "20 3 true 5 30 true");
  EXPECT_EQ(Eval("Find(103).__index == c103, c103.New().__index.kind, Find(103).list[1], Find(103):IsFaceup()"),
            "true class 10 true");
  const std::pair<const char*, const char*> kWrites[] = {
      {"c104.list[1] = 0", "c103.list[1]"},
      {"getmetatable(c104.Make()).__index.kind = 'trap'", "made.__index.kind"},
      {"Find(103).__index.IsFaceup = print", "c103.IsFaceup"},
      {"c103.New().__index.kind = 'trap'", "Class.kind"},
  };
  for (const auto& [lua, field] : kWrites) {
    EXPECT_FALSE(RunLua(lua)) << lua;
    EXPECT_THAT(TakeScriptErrors(),
                ElementsAre(HasSubstr("cannot change " + std::string(field) + ", which every script shares")))
        << lua;
  }
  EXPECT_EQ(Eval("c103.list[1], c103.Make().kind, Find(103).IsFaceup == Card.IsFaceup, c103.New().kind"),
            "10 made true class");
}

}  // namespace
}  // namespace vantor
