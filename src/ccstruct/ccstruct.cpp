#include "ccstruct.h"

namespace zorvangel {

// Out of line, so that the class has one home for its virtual table.
CCStruct::~CCStruct() = default;

} // namespace zorvangel
