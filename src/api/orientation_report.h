// The orientation answers of a detection record and the six-line report
// built from them.
#ifndef ZORVANGEL_API_ORIENTATION_REPORT_H_
#define ZORVANGEL_API_ORIENTATION_REPORT_H_

#include <string>

namespace zorvangel {

class OSResults;

// Degrees (id x 90), orientation confidence, script name ("NULL" when the
// best script has no name in the record's character set) and script
// confidence of a record; each output may be null.
void OrientationScriptOf(const OSResults &osr, int *orient_deg, float *orient_conf,
                         const char **script_name, float *script_conf);

// The report lines, numbers in the classic "C" locale with two decimals.
std::string OrientationReport(int page_number, int orient_deg, float orient_conf,
                              const char *script_name, float script_conf);

} // namespace zorvangel

#endif // ZORVANGEL_API_ORIENTATION_REPORT_H_
