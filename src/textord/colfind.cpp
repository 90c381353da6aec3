// The column finder. Its parameters are defined here, with the module that
// reads them; the tests and the engine reach them through the registry.
#include "params.h"

namespace zorvangel {

BOOL_VAR(textord_tabfind_find_tables, true, "run table detection");

} // namespace zorvangel
