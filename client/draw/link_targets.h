// The zones that a link monster points to, which light up while the pointer is over it.
#pragma once

#include <vector>

namespace vantor {

class CardView;
class FieldModel;

struct LinkTarget {
  int side = 0;
  int sequence = 0;
  bool points_back = false;  // a link monster there points to the first one in return

  bool operator==(const LinkTarget&) const = default;
};

std::vector<LinkTarget> LinkTargetsOf(const FieldModel& field, const CardView& monster);

}  // namespace vantor
