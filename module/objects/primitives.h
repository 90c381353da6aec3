// Shared operations on dictionaries, arrays, streams and reals.
#pragma once

#include <optional>

#include "locks.h"

// A Stream copied with its data into a new stream; an array or dictionary
// as a new direct container holding the same child handles; a scalar copied.
QPDFObjectHandle object_copy(const QPDFObjectHandle &h);
// The value of a Real whose text is a plain finite number, else none.
std::optional<double> parse_real_strict(const QPDFObjectHandle &real);
