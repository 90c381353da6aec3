// The trainer's character set.
#include "trainer_charset.h"

#include <algorithm>
#include <cctype>

#include "helpers.h"
#include "normalis.h"
#include "unichar.h"

namespace zorvangel {

namespace {

struct Ligature {
  const char *text;
  uint32_t code_point;
};

// The Latin ligature glyphs of typeset text, learned as their letters.
const Ligature kLigatures[] = {
    {"ff", 0xFB00}, {"fi", 0xFB01}, {"fl", 0xFB02}, {"ffi", 0xFB03}, {"ffl", 0xFB04}};

// Marks of manuals and technical text beyond the ASCII punctuation: angle
// brackets, braces, the underscore, tilde, caret, backslash and grave; the
// bullet, en and em dashes, curly quotes, degree, section, copyright,
// registered, plus-minus, multiplication sign and ellipsis.
const char *const kTechnicalMarks[] = {"<",      ">",      "{",      "}",      "_",      "~",
                                       "^",      "\\",     "`",      "\u2022", "\u2013", "\u2014",
                                       "\u201C", "\u201D", "\u2018", "\u2019", "\u00B0", "\u00A7",
                                       "\u00A9", "\u00AE", "\u00B1", "\u00D7", "\u2026"};

bool IsLigature(const std::string &text) {
  for (const Ligature &ligature : kLigatures) {
    if (text == ligature.text) {
      return true;
    }
  }
  return false;
}

} // namespace

uint32_t RenderedCodePoint(const std::string &text) {
  for (const Ligature &ligature : kLigatures) {
    if (text == ligature.text) {
      return ligature.code_point;
    }
  }
  const std::vector<int32_t> code_points = UNICHAR::UTF8ToUTF32(text.c_str());
  return code_points.size() == 1 ? static_cast<uint32_t>(code_points[0]) : 0;
}

bool IsPlainCharacter(const std::string &text) {
  return text.size() == 1;
}

bool Utf8CodePoints(const std::string &text, std::vector<int32_t> *code_points) {
  code_points->clear();
  for (size_t i = 0; i < text.size();) {
    const int step = UNICHAR::utf8_step(text.c_str() + i);
    if (step <= 0 || i + step > text.size()) {
      return false;
    }
    for (int k = 1; k < step; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    const int code = UNICHAR(text.c_str() + i, step).first_uni();
    if (code <= 0 || UNICHAR(code).utf8_len() != step) {
      return false;
    }
    code_points->push_back(code);
    i += step;
  }
  return true;
}

const std::vector<std::string> &TrainerCharacters() {
  static const std::vector<std::string> characters = [] {
    // The ligatures come first: a set that already spells "fi" with f and i
    // would take no entry of its own for it, neither here nor when the
    // stored set is read back.
    std::vector<std::string> list;
    for (const Ligature &ligature : kLigatures) {
      list.emplace_back(ligature.text);
    }
    for (char c = 'a'; c <= 'z'; ++c) {
      list.emplace_back(1, c);
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
      list.emplace_back(1, c);
    }
    for (char c = '0'; c <= '9'; ++c) {
      list.emplace_back(1, c);
    }
    for (const char *p : {".", ",", ";", ":", "!", "?", "'", "\"", "-", "(", ")", "/",
                          "&", "%", "$", "+", "=", "*", "#", "@",  "[", "]", "|"}) {
      list.emplace_back(p);
    }
    for (const char *p : kTechnicalMarks) {
      list.emplace_back(p);
    }
    return list;
  }();
  return characters;
}

UNICHARSET MakeTrainerCharset(const std::vector<std::string> &characters) {
  UNICHARSET set;
  for (const std::string &text : characters) {
    set.unichar_insert(text.c_str());
  }
  for (const std::string &text : characters) {
    const UNICHAR_ID id = set.unichar_to_id(text.c_str());
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (!IsPlainCharacter(text)) {
      // A ligature is a lower-case letter group without another case; the
      // other entries of more than one byte are marks.
      const bool ligature = IsLigature(text);
      set.set_isalpha(id, ligature);
      set.set_islower(id, ligature);
      set.set_ispunctuation(id, !ligature);
      set.set_normed(id, text.c_str());
      set.set_normed_ids(id);
      continue;
    }
    set.set_isalpha(id, isalpha(c) != 0);
    set.set_islower(id, islower(c) != 0);
    set.set_isupper(id, isupper(c) != 0);
    set.set_isdigit(id, isdigit(c) != 0);
    set.set_ispunctuation(id, ispunct(c) != 0);
    if (isalpha(c)) {
      const std::string other(1, static_cast<char>(islower(c) ? toupper(c) : tolower(c)));
      if (set.contains_unichar(other.c_str())) {
        set.set_other_case(id, set.unichar_to_id(other.c_str()));
      }
    }
    set.set_normed(id, text.c_str());
    set.set_normed_ids(id);
  }
  return set;
}

void VerticalRanges::Add(int unichar_id, const RenderedGlyph &glyph) {
  auto normalised = [&glyph](int y) {
    double scaled = kBlnBaselineOffset + (y - glyph.baseline_y) * static_cast<double>(kBlnXHeight) /
                                             std::max(1, glyph.x_height);
    return ClipToRange(static_cast<int>(scaled + (scaled < 0 ? -0.5 : 0.5)), 0, 255);
  };
  bottoms_[unichar_id].push_back(normalised(glyph.ink_bottom_y));
  tops_[unichar_id].push_back(normalised(glyph.ink_top_y));
}

void VerticalRanges::StoreInto(UNICHARSET *unicharset) const {
  for (size_t id = 0; id < bottoms_.size(); ++id) {
    if (bottoms_[id].empty()) {
      continue;
    }
    auto [min_bottom, max_bottom] = std::minmax_element(bottoms_[id].begin(), bottoms_[id].end());
    auto [min_top, max_top] = std::minmax_element(tops_[id].begin(), tops_[id].end());
    unicharset->set_top_bottom(static_cast<UNICHAR_ID>(id), *min_bottom, *max_bottom, *min_top,
                               *max_top);
  }
}

} // namespace zorvangel
