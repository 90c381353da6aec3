// The whole trainer: characters rendered in each font at several sizes are
// learned through the classifier's box-training path, the training text is
// read back, the samples of each character and font are clustered, and the
// legacy language data (unicharset, inttemp, normproto, pffmtable) is made.
#ifndef ZORVANGEL_TESTS_TRAINER_LEGACY_TRAINER_H_
#define ZORVANGEL_TESTS_TRAINER_LEGACY_TRAINER_H_

#include <string>
#include <vector>

#include "cluster.h"
#include "glyph_renderer.h"

namespace zorvangel {

struct TrainerSettings {
  // Font files; each font's name is the file name without its folder and
  // extension (a name without blanks, as the training text needs).
  std::vector<std::string> font_files;
  // Pixel sizes (em heights) at which every character is rendered.
  std::vector<int> sizes;
  std::vector<std::string> characters;
  // Each glyph is learned also as a scan would give it: one render per
  // entry, at its pixel size (which need not be among the clean sizes) in
  // its look, the look's noise seeded per glyph.
  struct ScanRender {
    int size;
    ScanLook look;
    // Only letters: rough punctuation and marks would match specks of
    // noise, which then read as marks instead of being rejected, and rough
    // digits take the place of letters ("cl0se").
    bool letters_only = false;
    // Characters this look leaves out.
    std::vector<std::string> left_out;
    // When not empty, the only characters this look renders.
    std::vector<std::string> only;
    // When not empty, the only fonts (by the trainer's font names) this look
    // renders in.
    std::vector<std::string> fonts;
  };
  std::vector<ScanRender> scan_renders;
  // Paper round each glyph, in pixels.
  int margin = 6;
  // Clustering of each character's micro features in one font, and of each
  // character's "cn" features over all fonts.
  CLUSTERCONFIG micro_config = {kElliptical, 0.625f, 0.05f, 1.0f, 1e-6, 0};
  CLUSTERCONFIG norm_config = {kElliptical, 0.025f, 0.05f, 1.0f, 1e-6, 0};
  // Each glyph is learned on a row whose baseline is the ink's bottom and
  // whose x-height is the ink's height: orientation detection normalises
  // every blob so, whatever its character.
  bool ink_box_rows = false;
  // Letters get the script "Latin", the other characters "Common".
  bool scripts = false;
  // The word list of the word automaton; empty: no dictionaries. With one,
  // the data also gets the number and punctuation automata, and the
  // ambiguity rules made from the list's words.
  std::string word_list;
};

// The fonts and sizes the project trains with, and its clustering settings:
// the DejaVu faces and the URW faces (those installed), each upright and
// slanted, regular and bold.
TrainerSettings DefaultTrainerSettings();
// The orientation data ("osd"): letters and digits of the upright DejaVu faces,
// learned upright on ink-box rows, with their scripts.
TrainerSettings OsdTrainerSettings();
// Debian's DejaVu folder and its URW base-35 OpenType folder.
extern const char kDejaVuFolder[];
extern const char kUrwFolder[];

struct TrainerReport {
  int samples = 0;          // characters learned
  int skipped = 0;          // renders the training path refused
  int micro_prototypes = 0; // prototypes in the templates
  int norm_prototypes = 0;  // elliptical prototypes in normproto
  int dictionary_words = 0; // words in the word automaton
};

// Makes the language data; false after a message on stderr when a font
// cannot be read or nothing could be learned.
bool TrainLegacyData(const TrainerSettings &settings, std::vector<char> *data,
                     TrainerReport *report);

// The font name the trainer gives a font file.
std::string TrainerFontName(const std::string &font_file);

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_LEGACY_TRAINER_H_
