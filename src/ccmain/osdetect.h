// The result of orientation and script detection over a page.
#ifndef ZORVANGEL_CCMAIN_OSDETECT_H_
#define ZORVANGEL_CCMAIN_OSDETECT_H_

namespace zorvangel {

class UNICHARSET;

// Callers construct it zeroed; detection fills it.
class OSResults {
 public:
  // 0 to 3: quarter turns of the page.
  int best_orientation_id = 0;
  int best_script_id = 0;
  float orientation_confidence = 0.0f;
  float script_confidence = 0.0f;
  // The character set whose script table names the script ids.
  const UNICHARSET *unicharset = nullptr;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_OSDETECT_H_
