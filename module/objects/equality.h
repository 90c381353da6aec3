// Equality of PDF objects by value.
#pragma once

#include "locks.h"

// Callers hold the owner guard of both objects.
bool objecthandle_equal(const QPDFObjectHandle &a, const QPDFObjectHandle &b);
// Takes the owner guard over both objects itself.
bool objecthandle_equal_locked(const QPDFObjectHandle &a, const QPDFObjectHandle &b);
