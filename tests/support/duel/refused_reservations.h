// Has the system refuse the reservations of the duels' arenas for as long as it lives.
#pragma once

#include "core/script/object_arena.h"

namespace vantor {

class RefusedReservations {
 public:
  explicit RefusedReservations(ObjectArena::Refusal refusal) { ObjectArena::RefuseReservationsForTests(refusal); }
  ~RefusedReservations() { ObjectArena::RefuseReservationsForTests(ObjectArena::Refusal::kNone); }
  RefusedReservations(const RefusedReservations&) = delete;
  RefusedReservations& operator=(const RefusedReservations&) = delete;
};

}  // namespace vantor
