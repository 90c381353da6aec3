// CCUtil: the root of the engine's class chain. Holds the data directory,
// the language, the character set and ambiguities, and the registry of the
// engine's member parameters.
#ifndef ZORVANGEL_CCUTIL_CCUTIL_H_
#define ZORVANGEL_CCUTIL_CCUTIL_H_

#include <string>

#include "ambigs.h"
#include "params.h"
#include "unicharset.h"

namespace zorvangel {

class CCUtil {
 public:
  CCUtil();
  virtual ~CCUtil();

  // Sets the image base name and chooses data_dir: the argument when it is
  // not empty, else ZORVDATA_PREFIX when that names an existing entry, else
  // a data_dir set earlier that exists, else the folder "zorvdata" beside
  // the program when it exists, else "./". A "/" is appended unless data_dir
  // already ends in a separator. A path whose status cannot be examined is
  // reported in one line and passed over like a missing one.
  void main_setup(const std::string &argv0, const std::string &basename);

  // The registry that member parameters of the engine register in; valid for
  // the whole life of the object.
  ParamsVectors *params() { return &params_; }

  std::string data_dir;
  std::string image_base_name;
  // The language code, for example "eng".
  std::string language;
  // data_dir, the language code and a ".".
  std::string data_path_prefix;
  UNICHARSET unicharset;
  UnicharAmbigs unichar_ambigs;
  std::string image_file;
  std::string main_directory;

 private:
  // Declared before the member parameters: it exists when they register and
  // outlives their removal.
  ParamsVectors params_;

 public:
  IntParam ambigs_debug_level;
  BoolParam use_ambigs_for_adaption;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_CCUTIL_H_
