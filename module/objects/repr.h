// The text repr() shows for a PDF object: Python that rebuilds the object
// where that is possible, wrapped in angle brackets where it is not.
#pragma once

#include <string>

#include "locks.h"

// Takes the owner guard over h itself.
std::string objecthandle_repr(const QPDFObjectHandle &h);
