// A page result built by hand for iterator and output tests: blocks with
// optional region types, paragraphs, rows with baselines and metrics, and
// words whose results (best choice, certainties, permuter, fonts, neural
// network choices and time steps, truth) the test states directly. The
// character set is written in the project's own text format with explicit
// bidirectional classes and read back, as a language file would give it.
#ifndef ZORVANGEL_TESTS_COMMON_PAGE_BUILDER_H_
#define ZORVANGEL_TESTS_COMMON_PAGE_BUILDER_H_

#include <cstring>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "blamer.h"
#include "boxword.h"
#include "choices.h"
#include "fontinfo.h"
#include "matrix.h"
#include "ocrblock.h"
#include "ocrpara.h"
#include "ocrrow.h"
#include "pageres.h"
#include "polyblk.h"
#include "serialis.h"
#include "stepblob.h"
#include "unicharset.h"
#include "werd.h"

namespace zorvangel {

// Bidirectional classes as the character set stores them.
enum BidiClass : int {
  kBidiL = 0,
  kBidiR = 1,
  kBidiEN = 2,
  kBidiES = 3,
  kBidiET = 4,
  kBidiAN = 5,
  kBidiCS = 6,
  kBidiON = 10,
  kBidiAL = 13,
};

struct CharEntry {
  std::string text;
  int bidi;
};

// The characters of the test pages: Latin letters, Hebrew and Arabic
// letters, digits of both kinds, number separators and terminators, and
// neutral punctuation, plus characters with markup-significant bytes.
inline const std::vector<CharEntry> &PageCharEntries() {
  static const std::vector<CharEntry> entries = {
      {"a", kBidiL},       {"b", kBidiL},  {"c", kBidiL},  {"d", kBidiL},   {"e", kBidiL},
      {"H", kBidiL},       {"l", kBidiL},  {"o", kBidiL},  {"w", kBidiL},   {"r", kBidiL},
      {"A", kBidiL},       {"B", kBidiL},  {"C", kBidiL},  {"D", kBidiL},   {"x", kBidiL},
      {"\u05d0", kBidiR},  // alef
      {"\u05d1", kBidiR},  // bet
      {"\u05d2", kBidiR},  // gimel
      {"\u05d3", kBidiR},  // dalet
      {"\u0627", kBidiAL}, // Arabic alef
      {"\u0628", kBidiAL}, // Arabic beh
      {"\u0661", kBidiAN}, // Arabic-Indic one
      {"0", kBidiEN},      {"1", kBidiEN}, {"5", kBidiEN}, {"+", kBidiES},  {"%", kBidiET},
      {"$", kBidiET},      {",", kBidiCS}, {".", kBidiCS}, {"!", kBidiON},  {"(", kBidiON},
      {"<", kBidiON},      {"&", kBidiON}, {"'", kBidiON}, {"\"", kBidiON}, {"\ufb01", kBidiL},
  };
  return entries;
}

// The character set text: count, then one line per entry with properties,
// ranges, script, other case, direction, mirror and normalised form.
inline std::string PageCharsetText(const std::vector<CharEntry> &entries) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << entries.size() + 1 << "\n";
  text << "NULL 0 Common 0\n";
  int id = 1;
  for (const CharEntry &entry : entries) {
    const char *script = entry.bidi == kBidiR                               ? "Hebrew"
                         : (entry.bidi == kBidiAL || entry.bidi == kBidiAN) ? "Arabic"
                         : entry.bidi == kBidiL                             ? "Latin"
                                                                            : "Common";
    // The ligature's normalised form is its letters.
    std::string normed = entry.text == "\ufb01" ? "fi" : entry.text;
    text << entry.text << " 0 0,255,0,255,0,0,0,0,0,0 " << script << " " << id << " " << entry.bidi
         << " " << id << " " << normed << "\t# test\n";
    ++id;
  }
  return text.str();
}

inline bool LoadPageCharset(const std::vector<CharEntry> &entries, UNICHARSET *set) {
  std::string text = PageCharsetText(entries);
  TFile file;
  if (!file.Open(text.data(), text.size())) {
    return false;
  }
  return set->load_from_file(&file, false);
}

// One word as the test wants it to come out of recognition.
struct WordPlan {
  // One entry per symbol, each a character of the set.
  std::vector<std::string> symbols;
  // Word box in engine coordinates (y upwards).
  TBOX box;
  int blanks = 1;
  float certainty = -1.0f;
  // Per symbol; the word certainty for every symbol when empty.
  std::vector<float> symbol_certainties;
  uint8_t permuter = 0;
  ScriptPos position = SP_NORM;
  bool in_script_order = false;
  bool small_caps = false;
  // Index into the builder's fonts, or -1.
  int font = -1;
  // Left without a best choice: its symbols are its blobs.
  bool no_result = false;
  std::vector<std::vector<std::pair<std::string, float>>> lstm_choices;
  std::vector<std::vector<std::vector<std::pair<std::string, float>>>> timesteps;
  // Per symbol: legacy classifier choices (text, certainty).
  std::vector<std::vector<std::pair<std::string, float>>> legacy_choices;
  // Blamer record: none when has_blamer is false.
  bool has_blamer = false;
  std::string truth;
  // The record says the word has no usable truth.
  bool no_truth = false;
  std::string blamer_misadaption;
  // Raw ids override symbols when set (invalid or out-of-set ids).
  std::vector<UNICHAR_ID> raw_ids;
};

struct RowPlan {
  float x_height = 10.0f;
  float ascenders = 5.0f;
  float descenders = -3.0f;
  // Baseline y = slope * x + offset in engine coordinates.
  double slope = 0.0;
  double offset = 0.0;
  // Index of the block's paragraph, or -1 for none.
  int para = -1;
  std::vector<WordPlan> words;
};

struct BlockPlan {
  TBOX box;
  // The polygon's region type; PBT_COUNT gives no polygon.
  PolyBlockType type = PBT_COUNT;
  int paragraphs = 0;
  bool right_to_left = false;
  FCOORD re_rotation = FCOORD(1.0f, 0.0f);
  FCOORD classify_rotation = FCOORD(1.0f, 0.0f);
  std::vector<RowPlan> rows;
};

// The text of an iterator's new array, which it frees; "<null>" for none.
inline std::string TakeText(char *text) {
  if (text == nullptr) {
    return "<null>";
  }
  std::string result(text);
  delete[] text;
  return result;
}

class PageBuilder {
 public:
  PageBuilder() { loaded_ = LoadPageCharset(PageCharEntries(), &charset_); }
  // A builder over characters of the test's own choosing.
  explicit PageBuilder(const std::vector<CharEntry> &entries) {
    loaded_ = LoadPageCharset(entries, &charset_);
  }
  ~PageBuilder() {
    page_res_.reset();
    for (FontInfo &font : fonts_) {
      delete[] font.name;
    }
  }
  PageBuilder(const PageBuilder &) = delete;
  PageBuilder &operator=(const PageBuilder &) = delete;

  bool loaded() const { return loaded_; }
  const UNICHARSET &charset() const { return charset_; }
  UNICHAR_ID Id(const std::string &text) const { return charset_.unichar_to_id(text.c_str()); }

  // A font record; name may be null. Returns its index for WordPlan::font.
  int AddFont(const char *name, uint32_t properties, int universal_id) {
    FontInfo font;
    if (name != nullptr) {
      font.name = new char[strlen(name) + 1];
      strcpy(font.name, name);
    }
    font.properties = properties;
    font.engine_font_id = universal_id;
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size()) - 1;
  }

  BlockPlan &AddBlock(const TBOX &box, PolyBlockType type = PBT_COUNT) {
    blocks_.emplace_back();
    blocks_.back().box = box;
    blocks_.back().type = type;
    return blocks_.back();
  }

  // A word of the given symbols at box with certainty; each symbol takes an
  // equal slice of the box.
  static WordPlan Word(std::vector<std::string> symbols, const TBOX &box, float certainty = -1.0f,
                       int blanks = 1) {
    WordPlan word;
    word.symbols = std::move(symbols);
    word.box = box;
    word.certainty = certainty;
    word.blanks = blanks;
    return word;
  }

  // A row at height y of words (one symbol per character), each 50 wide
  // after a gap of 10 from x 10, with its baseline along their bottom.
  static RowPlan Row(const std::vector<std::string> &words, int y, int para, int blanks = 1) {
    RowPlan row;
    row.para = para;
    row.offset = y;
    int x = 10;
    for (const std::string &text : words) {
      row.words.push_back(Word(Chars(text), TBOX(x, y, x + 50, y + 20), -1.0f, blanks));
      x += 60;
    }
    return row;
  }

  // Splits a UTF-8 text into its characters.
  static std::vector<std::string> Chars(const std::string &text) {
    std::vector<std::string> result;
    for (size_t i = 0; i < text.size();) {
      size_t len = 1;
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c >= 0xf0) {
        len = 4;
      } else if (c >= 0xe0) {
        len = 3;
      } else if (c >= 0xc0) {
        len = 2;
      }
      result.push_back(text.substr(i, len));
      i += len;
    }
    return result;
  }

  // Hands the built page result and its blocks to the caller, for code
  // that replaces or deletes them.
  PAGE_RES *ReleasePage() { return page_res_.release(); }
  BLOCK_LIST *ReleaseBlocks() { return block_list_.release(); }

  // Builds the blocks and the page result; the builder owns both.
  PAGE_RES *Build(Zorvangel *engine = nullptr) {
    page_res_.reset();
    block_list_ = std::make_unique<BLOCK_LIST>();
    BLOCK_IT block_it(block_list_.get());
    std::vector<const WordPlan *> order;
    for (const BlockPlan &plan : blocks_) {
      auto *block = new BLOCK("", true, 0, 0, plan.box.left(), plan.box.bottom(), plan.box.right(),
                              plan.box.top());
      if (plan.type != PBT_COUNT) {
        block->pdblk.set_poly_block(new POLY_BLOCK(plan.box, plan.type));
      }
      block->set_right_to_left(plan.right_to_left);
      block->set_re_rotation(plan.re_rotation);
      block->set_classify_rotation(plan.classify_rotation);
      std::vector<PARA *> paras;
      PARA_IT para_it(block->para_list());
      for (int p = 0; p < plan.paragraphs; ++p) {
        auto *para = new PARA;
        para_it.add_to_end(para);
        paras.push_back(para);
      }
      ROW_IT row_it(block->row_list());
      for (const RowPlan &row_plan : plan.rows) {
        int32_t xstarts[2] = {-32767, 32767};
        double coeffs[3] = {0.0, row_plan.slope, row_plan.offset};
        auto *row = new ROW(1, xstarts, coeffs, row_plan.x_height, row_plan.ascenders,
                            row_plan.descenders, 0, 0);
        if (row_plan.para >= 0 && row_plan.para < static_cast<int>(paras.size())) {
          row->set_para(paras[row_plan.para]);
        }
        WERD_IT word_it(row->word_list());
        for (const WordPlan &word_plan : row_plan.words) {
          C_BLOB_LIST blobs;
          C_BLOB_IT blob_it(&blobs);
          for (const TBOX &box : SymbolBoxes(word_plan)) {
            blob_it.add_to_end(C_BLOB::FakeBlob(box));
          }
          auto *word = new WERD(&blobs, static_cast<uint8_t>(word_plan.blanks), nullptr);
          word_it.add_to_end(word);
          order.push_back(&word_plan);
        }
        row->recalc_bounding_box();
        row_it.add_to_end(row);
      }
      block_it.add_to_end(block);
    }
    page_res_ = std::make_unique<PAGE_RES>(false, block_list_.get(), &prev_best_);
    PAGE_RES_IT it(page_res_.get());
    size_t index = 0;
    for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
      if (index < order.size()) {
        FillWord(*order[index], engine, word);
      }
      ++index;
    }
    return page_res_.get();
  }

  PAGE_RES *page_res() { return page_res_.get(); }
  BLOCK_LIST *block_list() { return block_list_.get(); }

 private:
  static std::vector<TBOX> SymbolBoxes(const WordPlan &plan) {
    std::vector<TBOX> boxes;
    size_t count = plan.raw_ids.empty() ? plan.symbols.size() : plan.raw_ids.size();
    if (count == 0) {
      count = 1;
    }
    int width = plan.box.width();
    for (size_t i = 0; i < count; ++i) {
      int left = plan.box.left() + static_cast<int>(width * i / count);
      int right = plan.box.left() + static_cast<int>(width * (i + 1) / count);
      if (right <= left) {
        right = left + 1;
      }
      boxes.emplace_back(left, plan.box.bottom(), right, plan.box.top());
    }
    return boxes;
  }

  const char *Keep(const std::string &text) {
    texts_.push_back(text);
    return texts_.back().c_str();
  }

  void FillWord(const WordPlan &plan, Zorvangel *engine, WERD_RES *word) {
    word->uch_set = &charset_;
    word->engine = engine;
    word->small_caps = plan.small_caps;
    if (plan.font >= 0) {
      word->fontinfo = &fonts_[plan.font];
    }
    if (plan.no_result) {
      return;
    }
    std::vector<UNICHAR_ID> ids = plan.raw_ids;
    if (ids.empty()) {
      for (const std::string &symbol : plan.symbols) {
        ids.push_back(Id(symbol));
      }
    }
    auto *choice = new WERD_CHOICE(&charset_);
    for (size_t i = 0; i < ids.size(); ++i) {
      float certainty =
          i < plan.symbol_certainties.size() ? plan.symbol_certainties[i] : plan.certainty;
      choice->append_unichar_id(ids[i], 1, 0.0f, certainty);
    }
    choice->set_certainty(plan.certainty);
    choice->set_permuter(plan.permuter);
    choice->set_unichars_in_script_order(plan.in_script_order);
    choice->SetAllScriptPositions(plan.position);
    WERD_CHOICE_IT choice_it(&word->best_choices);
    choice_it.add_to_end(choice);
    word->best_choice = choice;
    word->box_word = new BoxWord;
    std::vector<TBOX> boxes = SymbolBoxes(plan);
    for (size_t i = 0; i < ids.size(); ++i) {
      word->box_word->InsertBox(static_cast<unsigned>(i), boxes[i]);
    }
    for (const auto &list : plan.lstm_choices) {
      std::vector<TimestepAlternative> entries;
      for (const auto &entry : list) {
        entries.emplace_back(Keep(entry.first), entry.second);
      }
      word->ctc_symbol_choices.push_back(entries);
    }
    for (const auto &symbol : plan.timesteps) {
      std::vector<std::vector<TimestepAlternative>> steps;
      for (const auto &step : symbol) {
        std::vector<TimestepAlternative> entries;
        for (const auto &entry : step) {
          entries.emplace_back(Keep(entry.first), entry.second);
        }
        steps.push_back(entries);
      }
      word->segmented_timesteps.push_back(steps);
    }
    if (!plan.legacy_choices.empty()) {
      int dimension = static_cast<int>(ids.size());
      word->ratings = new MATRIX(dimension, 1);
      for (int i = 0; i < dimension && i < static_cast<int>(plan.legacy_choices.size()); ++i) {
        auto *list = new BLOB_CHOICE_LIST;
        BLOB_CHOICE_IT choice_it(list);
        for (const auto &entry : plan.legacy_choices[i]) {
          choice_it.add_to_end(new BLOB_CHOICE(Id(entry.first), 0.0f, entry.second, 0, 0.0f, 0.0f,
                                               0.0f, CLASSIFIER_STATIC));
        }
        word->ratings->put(i, i, list);
      }
    }
    if (plan.has_blamer) {
      word->blamer_bundle = new BlamerBundle;
      if (!plan.truth.empty()) {
        word->blamer_bundle->SetWordTruth(charset_, plan.truth.c_str(), plan.box);
      }
      if (plan.no_truth) {
        word->blamer_bundle->SetRejectedTruth();
      }
      if (!plan.blamer_misadaption.empty()) {
        word->blamer_bundle->set_misadaption_debug(plan.blamer_misadaption);
      }
    }
  }

  bool loaded_ = false;
  UNICHARSET charset_;
  std::deque<FontInfo> fonts_;
  std::deque<std::string> texts_;
  std::deque<BlockPlan> blocks_;
  std::unique_ptr<BLOCK_LIST> block_list_;
  std::unique_ptr<PAGE_RES> page_res_;
  WERD_CHOICE *prev_best_ = nullptr;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_PAGE_BUILDER_H_
