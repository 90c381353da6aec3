/*
 * Defines the two debug parameters of head-line splitting, both off by default.
 */
#include "devanagari_processing.h"

namespace zorvangel {

INT_VAR(devanagari_split_debuglevel, 0, "Debug level for split shiro-rekha process.");
BOOL_VAR(devanagari_split_debugimage, false,
         "Whether to create a debug image for split shiro-rekha process.");

} // namespace zorvangel
