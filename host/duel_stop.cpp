/*
 * Words a stop for the log, using only the script's name.
 */
#include "host/duel_stop.h"

namespace vantor {

std::string StopLogLine(const DuelStop& stop) {
  return "The duel was stopped: the script of " + stop.script + " ran too long.";
}

}  // namespace vantor
