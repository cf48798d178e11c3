// One computer opponent of "bot.conf".
#pragma once

#include <string>

namespace vantor {

struct BotEntry {
  std::wstring name;
  std::wstring command;
  std::wstring description;
  bool support_master_rule_3 = false;
  bool support_new_master_rule = false;
  bool support_master_rule_2020 = false;
  bool select_deckfile = false;
};

}  // namespace vantor
