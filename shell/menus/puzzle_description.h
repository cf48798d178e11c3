// The description that a puzzle's script carries in a "--[[message" comment, on one line or as a block.
#pragma once

#include <string>
#include <string_view>

namespace vantor {

std::wstring PuzzleDescription(std::string_view script);

}  // namespace vantor
