// Text helpers for numbers written as text.
#pragma once

#include <optional>
#include <string>

// The text without leading and trailing blanks (space, tab, line feed,
// carriage return, form feed, vertical tab).
std::string trim_blanks(const std::string &text);
// A plain finite number in decimal notation (digits, + - . e E only), else
// none.
std::optional<double> parse_finite_double(const std::string &text);
