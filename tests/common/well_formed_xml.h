// Checks output with a real XML parser: xmllint, offline, well-formedness
// only (the document type is not fetched).
#ifndef ZORVANGEL_TESTS_COMMON_WELL_FORMED_XML_H_
#define ZORVANGEL_TESTS_COMMON_WELL_FORMED_XML_H_

#include <cstdio>
#include <fstream>
#include <string>

#include "scoped_temp_dir.h"

namespace zorvangel {

// True when xmllint accepts the file; its complaints go into *complaint.
inline bool WellFormedXmlFile(const std::string &path, std::string *complaint) {
  std::string command = "xmllint --noout --nonet '" + path + "' 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *complaint = "cannot run xmllint";
    return false;
  }
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr) {
    *complaint += buffer;
  }
  return pclose(pipe) == 0;
}

inline bool WellFormedXml(const std::string &xml, std::string *complaint) {
  ScopedTempDir dir("xml");
  std::string path = dir.Path("document.xml");
  std::ofstream(path, std::ios::binary) << xml;
  return WellFormedXmlFile(path, complaint);
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_WELL_FORMED_XML_H_
