// What a player may know of a duel, written down once from the core and once from the client, for comparing the two.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vantor {

class ClientApp;
class DuelInstance;

// By subject, such as "player 0 zone 4 slot 2 attack".
using FieldFacts = std::map<std::string, std::string>;

// Values that effects change are included only `with_values`: a room brings them up to date for command prompts.
FieldFacts FactsInCore(DuelInstance& duel, uint8_t viewer, bool with_values);

// A line for each of these facts that the client has otherwise; empty when they agree. The caller holds `gui_mutex`.
std::string Disagreements(const FieldFacts& truth, const ClientApp& app);

}  // namespace vantor
