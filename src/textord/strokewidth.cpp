// The stroke-width analysis. Its parameters are defined here, with the
// module that reads them.
#include "params.h"

namespace zorvangel {

INT_VAR(textord_tabfind_show_strokewidths, 0, "Show stroke widths");
BOOL_VAR(textord_tabfind_only_strokewidths, false, "Only run stroke widths");

} // namespace zorvangel
