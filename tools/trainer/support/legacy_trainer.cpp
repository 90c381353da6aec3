// The trainer's chain: render, learn, read back, cluster, compile, write.
#include "legacy_trainer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "ambiguity_data.h"
#include "classify.h"
#include "dictionary_data.h"
#include "feature_kinds.h"
#include "glyph_renderer.h"
#include "glyph_word.h"
#include "legacy_data.h"
#include "normalization_match.h"
#include "trainer_charset.h"

namespace zorvangel {

const char kDejaVuFolder[] = "/usr/share/fonts/truetype/dejavu/";

const char kUrwFolder[] = "/usr/share/fonts/opentype/urw-base35/";

namespace {

// The six upright DejaVu faces, the orientation data's fonts.
std::vector<std::string> UprightDejaVuFiles() {
  std::vector<std::string> files;
  for (const char *file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                           "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"}) {
    files.push_back(std::string(kDejaVuFolder) + file);
  }
  return files;
}

} // namespace

TrainerSettings DefaultTrainerSettings() {
  TrainerSettings settings;
  settings.font_files = UprightDejaVuFiles();
  for (const char *file :
       {"DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono-Oblique.ttf",
        "DejaVuSansMono-BoldOblique.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}) {
    settings.font_files.push_back(std::string(kDejaVuFolder) + file);
  }
  // The URW faces where the package is installed; its Nimbus faces stay out,
  // as faces the data has never seen.
  for (const char *file :
       {"C059-Roman.otf", "C059-Bold.otf", "C059-Italic.otf", "C059-BdIta.otf", "P052-Roman.otf",
        "P052-Bold.otf", "P052-Italic.otf", "P052-BoldItalic.otf", "URWBookman-Light.otf",
        "URWBookman-Demi.otf", "URWBookman-LightItalic.otf", "URWBookman-DemiItalic.otf",
        "URWGothic-Book.otf", "URWGothic-Demi.otf", "URWGothic-BookOblique.otf",
        "URWGothic-DemiOblique.otf", "Z003-MediumItalic.otf"}) {
    const std::string path = std::string(kUrwFolder) + file;
    if (std::filesystem::exists(path)) {
      settings.font_files.push_back(path);
    }
  }
  // Em heights of 8 to 14 point text at 300 dpi (33 to 58 pixels) and of
  // 10 to 12 point text at 150 and 200 dpi (21 to 33).
  settings.sizes = {18, 22, 30, 40, 50, 60};
  // Each glyph also as a scan with a light cut gives it (thinned strokes),
  // at the em heights of 8 and 10 point at 300 dpi: ligatures and marks in
  // unseen faces read better, clean pages no worse. Thinned glyphs at the
  // smaller sizes read rough scans better still but match specks of noise,
  // which then read as marks instead of being rejected (so do the letters
  // alone, thinned or cut as the engine cuts a light page, at 21 to 27
  // pixels); thickened and noisy glyphs, and blurred marks and digits, cost
  // clean pages more than they won.
  for (int size : {33, 42}) {
    ScanLook thin;
    thin.grey = true;
    thin.cut = 80;
    settings.scan_renders.push_back({size, thin, false, {}, {}, {}});
  }
  // The letters also as a cheap scan blurs them, at 8 to 14 point: rough
  // scans and small print read with fewer errors, clean pages the same
  // (without the 14-point look the typewriter face's marks page reads
  // worse). Only letters: the same look of marks and digits costs clean
  // pages and lets specks pass as marks; the smaller sizes cost clean pages.
  // Not l and I: blurred, their serifs fade and they take each other's and
  // 1's place in an unseen typewriter face at 200 dpi ("counci1", "Iooks").
  // Leaving the blurred look out of the monospaced faces, or moving the
  // 33-pixel look to 37, did not mend that page.
  for (const auto &[size, cut] :
       {std::pair{42, 90}, std::pair{33, 100}, std::pair{50, 100}, std::pair{58, 90}}) {
    ScanLook blurred;
    blurred.grey = true;
    blurred.blur = 1;
    blurred.cut = cut;
    settings.scan_renders.push_back({size, blurred, true, {"l", "I"}, {}, {}});
  }
  settings.characters = TrainerCharacters();
  settings.word_list = kWordListFile;
  // The letters whose hairlines a light page at 150 dpi loses (e's bar,
  // t's cross, the joins of a, s, c, n, m and o) also as that page gives
  // them: drawn large, scaled to grey and cut where the engine's threshold
  // cuts such a page, at 10 point, once for each of four places on the
  // scaling grid (where a hairline falls decides whether it survives).
  // Only in the upright roman serif faces nearest the print of such pages:
  // small print and rough scans read better, clean pages the same. The look
  // in every face (or in the italic and light faces too), or of every
  // letter, lets the specks of a noisy patch pass as letters, and of every
  // letter it also costs clean print.
  for (const auto &[row, column] :
       {std::pair{0, 0}, std::pair{1, 3}, std::pair{2, 2}, std::pair{3, 1}}) {
    ScanLook light;
    light.grey = true;
    light.drawn_large = true;
    light.cut = 96;
    light.phase_row = row;
    light.phase_column = column;
    settings.scan_renders.push_back({21,
                                     light,
                                     false,
                                     {},
                                     {"e", "t", "s", "a", "c", "n", "m", "o"},
                                     {"C059-Roman", "P052-Roman", "DejaVuSerif"}});
  }
  return settings;
}

TrainerSettings OsdTrainerSettings() {
  TrainerSettings settings = DefaultTrainerSettings();
  settings.font_files = UprightDejaVuFiles();
  settings.sizes = {20, 26, 32, 40, 50};
  settings.characters.clear();
  for (const std::string &text : TrainerCharacters()) {
    if (IsPlainCharacter(text) && isalnum(static_cast<unsigned char>(text[0]))) {
      settings.characters.push_back(text);
    }
  }
  settings.scan_renders.clear();
  settings.ink_box_rows = true;
  settings.scripts = true;
  settings.word_list.clear();
  return settings;
}

std::string TrainerFontName(const std::string &font_file) {
  size_t slash = font_file.find_last_of('/');
  std::string name = slash == std::string::npos ? font_file : font_file.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

namespace {

// The classifier whose training text and font table the trainer fills.
class TrainingClassify : public Classify {
 public:
  using Classify::feature_definitions_;
  using Classify::font_table_;
  using Classify::tr_text_;
};

// One learned character: its feature sets by kind.
struct Sample {
  int char_id = -1;
  int font_id = -1;
  std::unique_ptr<CHAR_DESC_STRUCT> desc;
};

// Reads the training text back: blocks of a "font text" line and a
// character description.
bool ReadTrainingText(const TrainingClassify &classify, const std::map<std::string, int> &fonts,
                      std::vector<Sample> *samples) {
  std::string text = classify.tr_text_;
  FILE *fp = fmemopen(text.data(), text.size(), "r");
  if (fp == nullptr) {
    return false;
  }
  char line[256];
  bool ok = true;
  while (fgets(line, sizeof(line), fp) != nullptr) {
    char font[128];
    char character[64];
    if (line[0] == '\n' || sscanf(line, "%127s %63s", font, character) != 2) {
      continue;
    }
    Sample sample;
    auto font_it = fonts.find(font);
    sample.char_id = classify.unicharset.contains_unichar(character)
                         ? classify.unicharset.unichar_to_id(character)
                         : -1;
    sample.desc.reset(ReadCharDescription(classify.feature_definitions_, fp, "the training text"));
    if (font_it == fonts.end() || sample.char_id < 0 || sample.desc == nullptr) {
      fprintf(stderr, "Unreadable training block for %s %s\n", font, character);
      ok = false;
      break;
    }
    sample.font_id = font_it->second;
    samples->push_back(std::move(sample));
  }
  fclose(fp);
  return ok;
}

// A copy of a prototype the clusterer made, owned by the trainer (the
// clusterer's own refer to its tree).
PROTOTYPE *CopyPrototype(const PROTOTYPE &proto, int dimensions) {
  auto *copy = new PROTOTYPE;
  copy->significant = proto.significant;
  copy->style = proto.style;
  copy->sample_count = proto.sample_count;
  copy->mean = proto.mean;
  copy->total_magnitude = proto.total_magnitude;
  copy->log_magnitude = proto.log_magnitude;
  if (proto.style == kSpherical) {
    copy->variance.value = proto.variance.value;
    copy->magnitude.value = proto.magnitude.value;
    copy->weight.value = proto.weight.value;
  } else {
    copy->style = kElliptical; // the only other kind the trainer keeps
    copy->variance.values = new float[dimensions];
    copy->magnitude.values = new float[dimensions];
    copy->weight.values = new float[dimensions];
    for (int d = 0; d < dimensions; ++d) {
      copy->variance.values[d] = proto.variance.values[d];
      copy->magnitude.values[d] = proto.magnitude.values[d];
      copy->weight.values[d] = proto.weight.values[d];
    }
  }
  return copy;
}

// Clusters the feature vectors (each a sample id and its values) and keeps
// the spherical and elliptical prototypes, significant ones first.
std::vector<PROTOTYPE *> Cluster(const FEATURE_DESC_STRUCT &desc,
                                 const std::vector<std::pair<int, const float *>> &vectors,
                                 CLUSTERCONFIG config) {
  std::vector<PROTOTYPE *> kept;
  if (vectors.empty()) {
    return kept;
  }
  CLUSTERER *clusterer = MakeClusterer(desc.NumParams, desc.ParamDesc);
  for (const auto &[sample_id, values] : vectors) {
    MakeSample(clusterer, values, static_cast<uint32_t>(sample_id));
  }
  list_rec *protos = ClusterSamples(clusterer, &config);
  std::vector<PROTOTYPE *> insignificant;
  for (list_rec *cell = protos; cell != nullptr; cell = cell->next) {
    const auto *proto = static_cast<const PROTOTYPE *>(cell->node);
    if (proto->style != kSpherical && proto->style != kElliptical && proto->style != kMixed) {
      continue;
    }
    (proto->significant ? kept : insignificant).push_back(CopyPrototype(*proto, desc.NumParams));
  }
  FreeProtoList(&protos);
  FreeClusterer(clusterer);
  if (kept.empty()) {
    kept.swap(insignificant);
  }
  for (PROTOTYPE *proto : insignificant) {
    FreePrototype(proto);
  }
  return kept;
}

// One elliptical prototype of the vectors' mean and spread, for a
// character whose clustering made none.
PROTOTYPE *MeanPrototype(const std::vector<std::pair<int, const float *>> &vectors, int n) {
  auto *proto = new PROTOTYPE;
  proto->significant = true;
  proto->style = kElliptical;
  proto->sample_count = static_cast<unsigned>(vectors.size());
  proto->mean.assign(n, 0.0f);
  proto->variance.values = new float[n]();
  proto->magnitude.values = new float[n]();
  proto->weight.values = new float[n]();
  for (int d = 0; d < n; ++d) {
    double sum = 0.0;
    for (const auto &v : vectors) {
      sum += v.second[d];
    }
    double mean = sum / vectors.size();
    double spread = 0.0;
    for (const auto &v : vectors) {
      spread += (v.second[d] - mean) * (v.second[d] - mean);
    }
    proto->mean[d] = static_cast<float>(mean);
    proto->variance.values[d] = std::max(static_cast<float>(spread / vectors.size()), kMinVariance);
  }
  ComputePrototypeDensities(proto, static_cast<uint16_t>(n));
  return proto;
}

// Renders every character of settings in every font, size and scan look
// and learns each render; a font that cannot be opened fails the whole run.
bool RenderAndLearn(const TrainerSettings &settings, TrainingClassify *classify,
                    VerticalRanges *ranges, std::map<std::string, int> *font_ids,
                    TrainerReport *report) {
  // A look limited to faces none of which is trained would learn nothing
  // without a word: a misspelt or renamed face.
  for (const TrainerSettings::ScanRender &render : settings.scan_renders) {
    const bool named = render.fonts.empty() ||
                       std::any_of(settings.font_files.begin(), settings.font_files.end(),
                                   [&render](const std::string &file) {
                                     return std::find(render.fonts.begin(), render.fonts.end(),
                                                      TrainerFontName(file)) != render.fonts.end();
                                   });
    if (!named) {
      fprintf(stderr, "A scan look at %d pixels names none of the trained fonts:", render.size);
      for (const std::string &font : render.fonts) {
        fprintf(stderr, " %s", font.c_str());
      }
      fprintf(stderr, "\n");
      return false;
    }
  }
  for (const std::string &file : settings.font_files) {
    GlyphRenderer renderer;
    if (!renderer.Open(file)) {
      return false;
    }
    const std::string name = TrainerFontName(file);
    FontInfo font;
    font.name = new char[name.size() + 1];
    strcpy(font.name, name.c_str());
    font.properties = renderer.Properties();
    (*font_ids)[name] = classify->font_table_.push_back(font);
    // The clean renders at their sizes, then the scan renders.
    std::vector<TrainerSettings::ScanRender> renders;
    for (int size : settings.sizes) {
      renders.push_back({size, ScanLook(), false, {}, {}, {}});
    }
    renders.insert(renders.end(), settings.scan_renders.begin(), settings.scan_renders.end());
    for (const TrainerSettings::ScanRender &render : renders) {
      if (!render.fonts.empty() &&
          std::find(render.fonts.begin(), render.fonts.end(), name) == render.fonts.end()) {
        continue;
      }
      const int size = render.size;
      const ScanLook *look = &render.look;
      for (const std::string &text : settings.characters) {
        const int id = classify->unicharset.unichar_to_id(text.c_str());
        if (render.letters_only && !classify->unicharset.get_isalpha(id)) {
          continue;
        }
        if (std::find(render.left_out.begin(), render.left_out.end(), text) !=
            render.left_out.end()) {
          continue;
        }
        if (!render.only.empty() &&
            std::find(render.only.begin(), render.only.end(), text) == render.only.end()) {
          continue;
        }
        RenderedGlyph glyph;
        const uint32_t code = RenderedCodePoint(text);
        ScanLook seeded = *look;
        // The noise differs from glyph to glyph, the same on every run.
        seeded.seed = look->seed * 7919u + static_cast<unsigned>((*font_ids)[name]) * 104729u +
                      static_cast<unsigned>(size) * 131u + code;
        if (!renderer.Render(code, size, settings.margin, seeded, &glyph)) {
          ++report->skipped;
          continue;
        }
        if (settings.ink_box_rows) {
          glyph.baseline_y = glyph.ink_bottom_y;
          glyph.x_height = std::max(1, glyph.ink_top_y - glyph.ink_bottom_y);
        }
        ranges->Add(id, glyph);
        GlyphWord word;
        if (word.Setup(glyph, classify->unicharset, text)) {
          classify->LearnWord(name.c_str(), word.word_res());
        } else {
          ++report->skipped;
        }
        glyph.pix.destroy();
      }
    }
  }
  return true;
}

} // namespace

bool TrainLegacyData(const TrainerSettings &settings, std::vector<char> *data,
                     TrainerReport *report) {
  *report = TrainerReport();
  TrainingClassify classify;
  classify.unicharset = MakeTrainerCharset(settings.characters);
  std::vector<std::string> words;
  if (!settings.word_list.empty() &&
      !ReadDictionaryWords(settings.word_list, classify.unicharset, &words)) {
    return false;
  }
  if (settings.scripts) {
    for (const std::string &text : settings.characters) {
      const bool letter =
          classify.unicharset.get_isalpha(classify.unicharset.unichar_to_id(text.c_str()));
      classify.unicharset.set_script(classify.unicharset.unichar_to_id(text.c_str()),
                                     letter ? "Latin" : "Common");
    }
  }
  VerticalRanges ranges(classify.unicharset.size());

  // Render and learn every character in every font and size.
  std::map<std::string, int> font_ids;
  if (!RenderAndLearn(settings, &classify, &ranges, &font_ids, report)) {
    return false;
  }
  ranges.StoreInto(&classify.unicharset);

  std::vector<Sample> samples;
  if (!ReadTrainingText(classify, font_ids, &samples)) {
    fprintf(stderr, "The trainer could not read its training text back\n");
    return false;
  }
  if (samples.empty()) {
    fprintf(stderr, "The trainer learned nothing\n");
    return false;
  }
  report->samples = static_cast<int>(samples.size());

  // Group by character (and font for the micro features).
  std::map<int, std::map<int, std::vector<std::pair<int, const float *>>>> micro;
  std::map<int, std::vector<std::pair<int, const float *>>> norm;
  std::map<int, std::pair<long, int>> int_counts; // sum, samples
  for (size_t s = 0; s < samples.size(); ++s) {
    const Sample &sample = samples[s];
    const FEATURE_SET_STRUCT *micro_set = sample.desc->FeatureSets[0];
    const FEATURE_SET_STRUCT *norm_set = sample.desc->FeatureSets[1];
    const FEATURE_SET_STRUCT *int_set = sample.desc->FeatureSets[2];
    if (micro_set != nullptr) {
      auto &vectors = micro[sample.char_id][sample.font_id];
      for (int f = 0; f < micro_set->NumFeatures; ++f) {
        vectors.emplace_back(static_cast<int>(s), micro_set->Features[f]->Params.data());
      }
    }
    if (norm_set != nullptr && norm_set->NumFeatures > 0) {
      norm[sample.char_id].emplace_back(static_cast<int>(s), norm_set->Features[0]->Params.data());
    }
    auto &count = int_counts[sample.char_id];
    count.first += int_set != nullptr ? int_set->NumFeatures : 0;
    count.second += 1;
  }

  std::vector<PROTOTYPE *> owned;
  std::map<int, TrainedCharacter> characters;
  for (const auto &[char_id, by_font] : micro) {
    TrainedCharacter &trained = characters[char_id];
    for (const auto &[font_id, vectors] : by_font) {
      for (PROTOTYPE *proto : Cluster(MicroFeatureDesc, vectors, settings.micro_config)) {
        owned.push_back(proto);
        trained.micro_protos[font_id].push_back(proto);
      }
    }
  }
  for (const auto &[char_id, vectors] : norm) {
    TrainedCharacter &trained = characters[char_id];
    for (PROTOTYPE *proto : Cluster(CharNormDesc, vectors, settings.norm_config)) {
      owned.push_back(proto);
      if (proto->style == kElliptical) {
        trained.norm_protos.push_back(proto);
      }
    }
    if (trained.norm_protos.empty()) {
      PROTOTYPE *proto = MeanPrototype(vectors, CharNormDesc.NumParams);
      owned.push_back(proto);
      trained.norm_protos.push_back(proto);
    }
    report->norm_prototypes += static_cast<int>(trained.norm_protos.size());
  }
  for (const auto &[char_id, count] : int_counts) {
    characters[char_id].expected_features =
        static_cast<int>((count.first + count.second / 2) / count.second);
  }

  std::vector<CLASS_STRUCT> classes(classify.unicharset.size());
  for (const auto &[char_id, trained] : characters) {
    MakeFloatClass(trained, &classes[char_id]);
    report->micro_prototypes += classes[char_id].NumProtos;
  }
  // Classes without samples (the set's special entries) stay empty.
  const std::string inttemp = IntTemplatesBytes(&classify, &classes);
  for (CLASS_STRUCT &c : classes) {
    FreeClassFields(&c);
  }
  const std::string normproto = NormProtoText(classify.unicharset, characters);
  const std::string pffmtable = CutoffText(classify.unicharset, characters);
  for (PROTOTYPE *proto : owned) {
    FreePrototype(proto);
  }
  std::map<ZorvdataType, std::string> dictionaries;
  if (!words.empty()) {
    dictionaries[ZORV_WORD_DAWG] = WordDawgBytes(words, classify.unicharset);
    dictionaries[ZORV_NUMBER_DAWG] = NumberDawgBytes(classify.unicharset);
    dictionaries[ZORV_PUNC_DAWG] = PunctuationDawgBytes(classify.unicharset);
    dictionaries[ZORV_UNICHARAMBIGS] = AmbiguityText(words, classify.unicharset);
    report->dictionary_words = static_cast<int>(words.size());
  }
  *data = AssembleLanguageData(UnicharsetText(classify.unicharset), inttemp, normproto, pffmtable,
                               dictionaries);
  return true;
}

} // namespace zorvangel
