// The program's one formatter for wide text. Formats often come from text tables that anybody can edit, so each
// conversion is checked against its argument: one without an argument of its kind stays in the text as it stands.
// Understood are %d, %i, %u, %x, %X, %s and %%, with the flags "0" and "-", a width and the length marks "l" and "h".
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vantor {

// A number, or a text borrowed for the length of one call.
struct FormatArgument {
  FormatArgument(std::integral auto number) : value(static_cast<int64_t>(number)) {}
  FormatArgument(const wchar_t* text) : value(std::wstring_view(text ? text : L"")) {}
  FormatArgument(std::wstring_view text) : value(text) {}
  FormatArgument(const std::wstring& text) : value(std::wstring_view(text)) {}

  std::variant<int64_t, std::wstring_view> value;
};

std::wstring FormatWideList(std::wstring_view format, std::span<const FormatArgument> arguments);

template <typename... Arguments>
std::wstring FormatWide(std::wstring_view format, const Arguments&... arguments) {
  return FormatWideList(format, std::array<FormatArgument, sizeof...(Arguments)>{FormatArgument(arguments)...});
}

// The same, cut to at most `max_length` characters.
template <typename... Arguments>
std::wstring FormatWideCut(size_t max_length, std::wstring_view format, const Arguments&... arguments) {
  return FormatWide(format, arguments...).substr(0, max_length);
}

}  // namespace vantor
