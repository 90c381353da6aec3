// Zorvangel members (zorvangelclass.h): finishing legacy words.
// Finishing legacy words: fonts per word and per page, script positions and
// small capitals, and words of one repeated character.
#include "wordfinish.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "ccstruct.h"
#include "errcode.h"
#include "statistc.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

void ChooseWordFonts(const FontInfoTable &fonts, int forced_font_id, bool debug, WERD_RES *word) {
  // Words of the line recogniser have no pieces and no font scores.
  if (word->chopped_word == nullptr || fonts.size() == 0) {
    return;
  }
  ASSERT_HOST(word->best_choice != nullptr);
  // An ID of 0 or less asks for detection. A valid forced font gets the highest count and no
  // runner-up; an ID past the table prints the message and goes on to detection.
  if (forced_font_id > 0) {
    if (forced_font_id < fonts.size()) {
      word->fontinfo = &fonts[forced_font_id];
      word->fontinfo2 = nullptr;
      word->fontinfo_id_count = INT8_MAX;
      word->fontinfo_id2_count = 0;
      return;
    }
    tprintf(
        "Error, invalid font ID provided: must be below %d.\n"
        "Falling back to font auto-detection.\n",
        fonts.size());
  }
  if (debug) {
    tprintf("Examining fonts in %s\n", word->best_choice->debug_string().c_str());
  }
  std::vector<int> totals(fonts.size(), 0);
  for (unsigned b = 0; b < word->best_choice->length(); ++b) {
    const BLOB_CHOICE *choice = word->GetBlobChoice(b);
    if (choice == nullptr) {
      continue;
    }
    for (const ScoredFont &font : choice->fonts()) {
      // IDs outside the table are dropped, since they would index past the end of totals.
      if (font.fontinfo_id >= 0 && font.fontinfo_id < fonts.size()) {
        totals[font.fontinfo_id] += font.score;
      }
    }
  }
  int font_id1 = -1;
  int font_id2 = -1;
  int score1 = 0;
  int score2 = 0;
  for (int f = 0; f < fonts.size(); ++f) {
    if (debug && totals[f] > 0) {
      tprintf("Font %s, total score = %d\n", fonts[f].name, totals[f]);
    }
    // A new leader pushes the old one down to second place. Totals of 5, 9 and 7 give font 0
    // first, then 1 with 0 behind it, and at last 1 with 2 behind it. Equal totals keep the font
    // with the lower index.
    if (totals[f] > score1) {
      score2 = score1;
      font_id2 = font_id1;
      score1 = totals[f];
      font_id1 = f;
    } else if (totals[f] > score2) {
      score2 = totals[f];
      font_id2 = f;
    }
  }
  word->fontinfo = font_id1 >= 0 ? &fonts[font_id1] : nullptr;
  word->fontinfo2 = font_id2 >= 0 ? &fonts[font_id2] : nullptr;
  // Counts are in perfect-score equivalents.
  word->fontinfo_id_count = static_cast<int8_t>(std::clamp(score1 / UINT16_MAX, 1, INT8_MAX));
  // The division drops the fraction, so a total of 200000 counts as 3. A total of 40000 comes to
  // 0, which stays 0 for the second font but is raised to 1 for the first.
  word->fontinfo_id2_count = static_cast<int8_t>(std::clamp(score2 / UINT16_MAX, 0, INT8_MAX));
  if (debug && score1 > 0) {
    if (word->fontinfo_id2_count > 0 && font_id2 >= 0) {
      tprintf("Word modal font=%s, score=%d, 2nd choice %s/%d\n", fonts[font_id1].name,
              word->fontinfo_id_count, fonts[font_id2].name, word->fontinfo_id2_count);
    } else {
      tprintf("Word modal font=%s, score=%d. No 2nd choice\n", fonts[font_id1].name,
              word->fontinfo_id_count);
    }
  }
}

void AssignPageFont(int universal_font_count, PAGE_RES *page) {
  if (universal_font_count <= 0) {
    return;
  }
  STATS fonts(0, universal_font_count - 1);
  PAGE_RES_IT it(page);
  for (it.restart_page(); it.word() != nullptr; it.forward()) {
    const WERD_RES *word = it.word();
    // Votes are weighted by the word's own counts, so a long word with clear evidence moves the
    // page font more than a short one. A second font with a count of 0 adds nothing.
    if (word->fontinfo != nullptr) {
      fonts.add(word->fontinfo->engine_font_id, word->fontinfo_id_count);
    }
    if (word->fontinfo2 != nullptr) {
      fonts.add(word->fontinfo2->engine_font_id, word->fontinfo_id2_count);
    }
  }
  if (fonts.get_total() == 0) {
    return;
  }
  const int page_font_id = fonts.mode();
  // The pile is capped before the cast because 256 votes would otherwise wrap to 0 in eight bits
  // and look like no votes at all.
  const int8_t page_font_count =
      static_cast<int8_t>(std::min(fonts.pile_count(page_font_id), static_cast<int32_t>(INT8_MAX)));
  if (page_font_count == 0) {
    return;
  }
  const FontInfo *page_font = nullptr;
  // The mode is only an ID, so a second walk looks for a word that carries the matching FontInfo.
  // The pointer found is then shared by the words changed below.
  for (it.restart_page(); it.word() != nullptr && page_font == nullptr; it.forward()) {
    const WERD_RES *word = it.word();
    if (word->fontinfo != nullptr && word->fontinfo->engine_font_id == page_font_id) {
      page_font = word->fontinfo;
    } else if (word->fontinfo2 != nullptr && word->fontinfo2->engine_font_id == page_font_id) {
      page_font = word->fontinfo2;
    }
  }
  ASSERT_HOST(page_font != nullptr);
  for (it.restart_page(); it.word() != nullptr; it.forward()) {
    WERD_RES *word = it.word();
    const int length =
        word->best_choice != nullptr ? static_cast<int>(word->best_choice->length()) : 0;
    const int count = word->fontinfo_id_count;
    // A word keeps its font when the count equals its length or, above 3 characters, reaches three
    // quarters of it, rounded down. A word of 8 needs 6 and a word of 5 needs 3, while a word of 3
    // needs exactly 3.
    if (!(count == length || (length > 3 && count >= length * 3 / 4))) {
      word->fontinfo = page_font;
      word->fontinfo_id_count = 1;
    }
  }
}

void MarkScriptPositions(PAGE_RES *page) {
  PAGE_RES_IT it(page);
  for (it.restart_page(); it.word() != nullptr; it.forward()) {
    WERD_RES *word = it.word();
    if (word->word->flag(W_REP_CHAR) || word->best_choice == nullptr) {
      continue;
    }
    const WERD_CHOICE &choice = *word->best_choice;
    float height = word->x_height;
    // A height outside the range its own characters allow is not used; the middle of that range
    // stands in. With a range of 20 to 30, a height of 40 becomes 25.
    if (height < choice.min_x_height() || height > choice.max_x_height()) {
      height = (choice.min_x_height() + choice.max_x_height()) / 2.0f;
    }
    const float block_height = static_cast<float>(it.block()->block->x_height());
    const float small_cap = block_height * static_cast<float>(CCStruct::kXHeightCapRatio);
    // The accepted band reaches halfway from the small capital height to the block's x-height, and
    // as far below. With a block height of 40 and small_cap at 30, delta is 5 and heights from 25
    // to 35 pass.
    const float delta = (block_height - small_cap) / 2.0f;
    if (word->uch_set != nullptr && word->uch_set->script_has_xheight() &&
        small_cap - delta <= height && height <= small_cap + delta && choice.length() > 0) {
      int upper = 0;
      int lower = 0;
      for (unsigned i = 0; i < choice.length(); ++i) {
        const UNICHAR_ID id = choice.unichar_id(i);
        if (word->uch_set->get_isupper(id)) {
          ++upper;
        } else if (word->uch_set->get_islower(id)) {
          ++lower;
        }
      }
      // Digits and punctuation count on neither side, so they don't stop a word from being small
      // capitals, but a word made of them alone does not qualify.
      if (upper > 0 && lower == 0) {
        word->small_caps = true;
      }
    }
    word->SetScriptPositions();
  }
}

void FixRepeatedCharWord(WERD_RES *word) {
  WERD_CHOICE *choice = word->best_choice;
  if (choice == nullptr || choice->length() == 0 || word->ratings == nullptr) {
    return;
  }
  // Distinct characters in order of first appearance, with their counts.
  std::vector<std::pair<UNICHAR_ID, int>> counts;
  for (unsigned i = 0; i < choice->length(); ++i) {
    const UNICHAR_ID id = choice->unichar_id(i);
    auto found = std::find_if(counts.begin(), counts.end(),
                              [id](const std::pair<UNICHAR_ID, int> &c) { return c.first == id; });
    if (found == counts.end()) {
      counts.emplace_back(id, 1);
    } else {
      ++found->second;
    }
  }
  auto winner = counts.begin();
  for (auto c = counts.begin(); c != counts.end(); ++c) {
    // Only a higher count takes over, so on a tie the character seen first wins.
    if (c->second > winner->second) {
      winner = c;
    }
  }
  const UNICHAR_ID best_id = winner->first;
  const BLOB_CHOICE *exemplar = nullptr;
  for (unsigned i = 0; i < choice->length(); ++i) {
    BLOB_CHOICE_LIST *answers = word->GetBlobChoices(static_cast<int>(i));
    if (answers == nullptr) {
      continue;
    }
    const BLOB_CHOICE *answer = FindMatchingChoice(best_id, answers);
    // The answer with the lowest rating anywhere in the word serves as the model for positions
    // that lack the character.
    if (answer != nullptr && (exemplar == nullptr || answer->rating() < exemplar->rating())) {
      exemplar = answer;
    }
  }
  if (exemplar == nullptr) {
    tprintf("Failed to find a choice for %s, occurring %d times\n",
            word->uch_set->debug_str(best_id).c_str(), winner->second);
    return;
  }
  // The exemplar may sit in a list that gets a copy inserted; copy it first.
  const BLOB_CHOICE best_answer(*exemplar);
  // The word is marked done only once an exemplar exists; the failure return above leaves its
  // characters as they were.
  word->done = true;
  for (unsigned i = 0; i < choice->length(); ++i) {
    BLOB_CHOICE_LIST *answers = word->GetBlobChoices(static_cast<int>(i));
    // A position that already has an answer for the character keeps its own. Elsewhere a new copy
    // goes in ahead of the first answer, so that the choice and the answer lists agree.
    if (answers != nullptr && FindMatchingChoice(best_id, answers) == nullptr) {
      BLOB_CHOICE_IT a_it(answers);
      a_it.move_to_first();
      a_it.add_before_then_move(new BLOB_CHOICE(best_answer));
    }
    choice->set_unichar_id(best_id, i);
  }
  word->reject_map.initialise(static_cast<uint16_t>(choice->length()));
}

void Zorvangel::set_word_fonts(WERD_RES *word) {
  ChooseWordFonts(get_fontinfo_table(), zorvedit_font_id, zorvedit_debug_fonts, word);
}

void Zorvangel::font_recognition_pass(PAGE_RES *page_res) {
  AssignPageFont(font_table_size_, page_res);
}

void Zorvangel::script_pos_pass(PAGE_RES *page_res) {
  MarkScriptPositions(page_res);
}

void Zorvangel::fix_rep_char(PAGE_RES_IT *page_res_it) {
  FixRepeatedCharWord(page_res_it->word());
}

} // namespace zorvangel
