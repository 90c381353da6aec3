// Head-line splitting: cutting the components of head-line scripts joined by
// their head line.
#ifndef ZORVANGEL_TEXTORD_DEVANAGARI_PROCESSING_H_
#define ZORVANGEL_TEXTORD_DEVANAGARI_PROCESSING_H_

#include "params.h"

namespace zorvangel {

INT_VAR_H(devanagari_split_debuglevel);
BOOL_VAR_H(devanagari_split_debugimage);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_DEVANAGARI_PROCESSING_H_
