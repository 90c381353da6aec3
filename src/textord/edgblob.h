// Outlines to blobs: nesting the traced outlines of a block into blobs and
// setting aside outlines whose insides are too busy to be a character.
#ifndef ZORVANGEL_TEXTORD_EDGBLOB_H_
#define ZORVANGEL_TEXTORD_EDGBLOB_H_

#include "params.h"

namespace zorvangel {

BOOL_VAR_H(edges_use_new_outline_complexity);
INT_VAR_H(edges_max_children_per_outline);
INT_VAR_H(edges_max_children_layers);
BOOL_VAR_H(edges_debug);
INT_VAR_H(edges_children_per_grandchild);
INT_VAR_H(edges_children_count_limit);
BOOL_VAR_H(edges_children_fix);
INT_VAR_H(edges_min_nonhole);
INT_VAR_H(edges_patharea_ratio);
DOUBLE_VAR_H(edges_childarea);
DOUBLE_VAR_H(edges_boxarea);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_EDGBLOB_H_
