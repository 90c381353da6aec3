// The image finder. Its parameters are defined here, with the module that
// reads them.
#include "params.h"

namespace zorvangel {

INT_VAR(textord_tabfind_show_images, 0, "Show image blobs");

} // namespace zorvangel
