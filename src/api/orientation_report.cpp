// ZorvBaseAPI members (baseapi.h) and ZorvOsdRenderer: the orientation report.
// The orientation and script of a page, as answers and as the six-line
// report, and the report's renderer.
#include "orientation_report.h"

#include <locale>
#include <sstream>

#include "baseapi.h"
#include "helpers.h"
#include "osdetect.h"
#include "renderer.h"
#include "unicharset.h"

namespace zorvangel {

void OrientationScriptOf(const OSResults &osr, int *orient_deg, float *orient_conf,
                         const char **script_name, float *script_conf) {
  const int orient_id = osr.verdict.orientation;
  if (orient_conf != nullptr) {
    *orient_conf = osr.verdict.orientation_confidence;
  }
  if (orient_deg != nullptr) {
    *orient_deg = orient_id * 90;
  }
  if (script_name != nullptr) {
    // The best script is looked up for the winning orientation, so the name and the degrees belong
    // to the same reading of the page.
    const int script_id = osr.get_best_script(orient_id);
    const UNICHARSET *charset = osr.charset;
    // Checks the id against both ends of the script table before the lookup, so an id such as -1
    // gives the text "NULL" and not an invalid access. The pointer handed out is not a copy made
    // for the caller to free.
    const bool named =
        charset != nullptr && script_id >= 0 && script_id < charset->get_script_table_size();
    *script_name = named ? charset->get_script_from_script_id(script_id) : "NULL";
  }
  if (script_conf != nullptr) {
    *script_conf = osr.verdict.script_confidence;
  }
}

std::string OrientationReport(int page_number, int orient_deg, float orient_conf,
                              const char *script_name, float script_conf) {
  std::ostringstream report;
  report.imbue(std::locale::classic());
  report.setf(std::ios::fixed, std::ios::floatfield);
  report.precision(2);
  // The degrees are divided back into an id for the Rotate line: 270 gives id 3. Fixed notation
  // with two decimals writes a confidence of 1.5 as 1.50, while the integers are unaffected.
  report << "Page number: " << page_number << "\n"
         << "Orientation in degrees: " << orient_deg << "\n"
         << "Rotate: " << OrientationIdToValue(orient_deg / 90) << "\n"
         << "Orientation confidence: " << orient_conf << "\n"
         << "Script: " << (script_name != nullptr ? script_name : "NULL") << "\n"
         << "Script confidence: " << script_conf << "\n";
  return report.str();
}

bool ZorvBaseAPI::DetectOrientationScript(int *orient_deg, float *orient_conf,
                                          const char **script_name, float *script_conf) {
  OSResults osr;
  // When detection fails, the four outputs keep whatever the caller had in them.
  if (!DetectOS(&osr)) {
    return false;
  }
  OrientationScriptOf(osr, orient_deg, orient_conf, script_name, script_conf);
  return true;
}

// Returns a new character array that the caller owns, or null when detection fails.
char *ZorvBaseAPI::GetOsdText(int page_number) {
  int orient_deg = 0;
  float orient_conf = 0.0f;
  const char *script_name = nullptr;
  float script_conf = 0.0f;
  if (!DetectOrientationScript(&orient_deg, &orient_conf, &script_name, &script_conf)) {
    return nullptr;
  }
  return NewCharArrayCopy(
      OrientationReport(page_number, orient_deg, orient_conf, script_name, script_conf));
}

ZorvOsdRenderer::ZorvOsdRenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "osd", "the orientation output") {}

bool ZorvOsdRenderer::AddImageHandler(ZorvBaseAPI *api) {
  // The array goes straight on to AppendPageText, null included; nothing is checked or freed here.
  return AppendPageText(api->GetOsdText(page_index));
}

} // namespace zorvangel
