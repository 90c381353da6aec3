// The bridge that routes qpdf's log into Python logging.
#pragma once

// Routes qpdf's default logger into the Python logger "vexopdf._core".
void init_logger();
// Gives qpdf's default logger its discard pipeline again.
void disable_logger_bridge();
