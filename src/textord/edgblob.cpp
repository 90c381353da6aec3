/*
 * Defines the tuning parameters for nesting outlines into blobs; the header declares the same
 * names, so a change of type here has to be made there too.
 */
#include "edgblob.h"

namespace zorvangel {

BOOL_VAR(edges_use_new_outline_complexity, false, "Use the new outline complexity module");
INT_VAR(edges_max_children_per_outline, 10, "Max number of children inside a character outline");
INT_VAR(edges_max_children_layers, 5, "Max layers of nested children inside a character outline");
BOOL_VAR(edges_debug, false, "turn on debugging for this module");
INT_VAR(edges_children_per_grandchild, 10, "Importance ratio for chucking outlines");
INT_VAR(edges_children_count_limit, 45, "Max holes allowed in blob");
BOOL_VAR(edges_children_fix, false, "Remove boxy parents of char-like children");
INT_VAR(edges_min_nonhole, 12, "Min pixels for potential char in box");
INT_VAR(edges_patharea_ratio, 40, "Max lensq/area for acceptable child outline");
// The two area limits are fractions of 1 and so need DOUBLE_VAR, unlike the whole-number limits
// above.
DOUBLE_VAR(edges_childarea, 0.5, "Min area fraction of child outline");
DOUBLE_VAR(edges_boxarea, 0.875, "Min area fraction of grandchild for box");

} // namespace zorvangel
