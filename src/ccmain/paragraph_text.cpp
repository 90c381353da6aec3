// Paragraph detection (paragraphs_internal.h): UnicodeSpanSkipper and the row's words.
// What the first and last word of a row say: list marks, starts and ends
// of ideas.
#include <cstring>

#include "choices.h"
#include "paragraphs_internal.h"
#include "unicharset.h"

namespace zorvangel {

namespace {

// Judges from a row's first and last word whether it is a list mark and whether an idea starts or
// ends there. LeftWordAttributes and RightWordAttributes clear their three flags through
// NothingToRead, then read the recognised word when both it and its character set are given, and
// otherwise the bytes of the text. Each way has its own list item test, which reads up to three
// segments of numeral and punctuation and accepts the word only if nothing is left over. No state
// is kept between calls.
const char kListMarks[] = "0Oo*.,+.";
const char kRomans[] = "ivxlmdIVXLMD";
const char kOpenBrackets[] = "[{(";
const char kCloseBrackets[] = "]})";
const char kSeparators[] = ":;-.,";
const char kOpeningPunctuation[] = "'\"({[";
// Both quote marks are also in kOpeningPunctuation, so in the plain text path a first word that
// begins with a quote both starts and ends an idea.
const char kTerminalPunctuation[] = ":'\".?!]})";

const int kUnicodeListMarks[] = {0x00B0, 0x00B7, 0x2022, 0x25A0, 0x25A1, 0x25AA,
                                 0x25BA, 0x25CB, 0x25CF, 0x25E6, 0x2B1D};

// The byte is one of the set's characters; the NUL byte never is.
bool InSet(const char *set, char ch) {
  // strchr would find the set's own terminator for a NUL byte, hence the test before it.
  return ch != '\0' && strchr(set, ch) != nullptr;
}

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}
// Fixed ASCII ranges, so the bytes of a multi-byte UTF-8 character do not match, whatever the
// locale.
bool IsLatinLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Skips at most max_count characters of the set from position.
size_t SkipChars(const std::string &text, size_t position, const char *set, size_t max_count) {
  size_t limit = std::min(text.size(), position + max_count);
  while (position < limit && InSet(set, text[position])) {
    ++position;
  }
  return position;
}

// Returns position itself when nothing matches; callers compare the two to see whether a run was
// there.
size_t SkipRun(const std::string &text, size_t position, bool (*in_class)(char)) {
  while (position < text.size() && in_class(text[position])) {
    ++position;
  }
  return position;
}

bool IsRoman(char ch) {
  return InSet(kRomans, ch);
}

// The first code point of the word's unichar at index.
int FirstCodePointOf(const UNICHARSET *unicharset, const WERD_CHOICE *word, uint32_t index) {
  return UNICHAR(unicharset->id_to_unichar(word->unichar_id(index)), -1).first_uni();
}

bool IsUnicodeListMark(int code) {
  for (int mark : kUnicodeListMarks) {
    if (mark == code) {
      return true;
    }
  }
  return false;
}

// Clears the three flags; a word with nothing in it only ends an idea.
bool NothingToRead(const WERD_CHOICE *word, const std::string &text, bool *is_list,
                   bool *starts_idea, bool *ends_idea) {
  *is_list = false;
  *starts_idea = false;
  *ends_idea = text.empty() || (word != nullptr && word->length() == 0);
  return *ends_idea;
}

} // namespace

// A null word gets length 0, so each skip returns its position unchanged. A word that is not null
// needs a character set with it, because the skips for punctuation, digits and letters use the set
// unchecked.
UnicodeSpanSkipper::UnicodeSpanSkipper(const UNICHARSET *unicharset, const WERD_CHOICE *word)
    : unicharset(unicharset), word(word), length(word != nullptr ? word->length() : 0) {}

UNICHAR_ID UnicodeSpanSkipper::IdAt(uint32_t position) const {
  return word->unichar_id(position);
}

int UnicodeSpanSkipper::FirstCodePoint(uint32_t position) const {
  if (unicharset == nullptr || word == nullptr || position >= length) {
    return 0;
  }
  return FirstCodePointOf(unicharset, word, position);
}

uint32_t UnicodeSpanSkipper::SkipPunc(uint32_t position) const {
  while (position < length && unicharset->get_ispunctuation(IdAt(position))) {
    ++position;
  }
  return position;
}

uint32_t UnicodeSpanSkipper::SkipDigits(uint32_t position) const {
  while (position < length) {
    int code = FirstCodePoint(position);
    // The letters I, l, O and o pass as digits because they are easily confused with 1 and 0:
    // "1O." is read as the numeral "1O" and a full stop.
    if (!unicharset->get_isdigit(IdAt(position)) && code != 'I' && code != 'O' && code != 'l' &&
        code != 'o') {
      break;
    }
    ++position;
  }
  return position;
}

uint32_t UnicodeSpanSkipper::SkipRomans(uint32_t position) const {
  while (position < length) {
    int code = FirstCodePoint(position);
    // The bound comes before the cast, which would otherwise cut a large code down to a Roman
    // letter: 0x169 would become 0x69, an "i".
    if (code <= 0 || code >= 0xF0 || !IsRoman(static_cast<char>(code))) {
      break;
    }
    ++position;
  }
  return position;
}

uint32_t UnicodeSpanSkipper::SkipAlpha(uint32_t position) const {
  while (position < length && unicharset->get_isalpha(IdAt(position))) {
    ++position;
  }
  return position;
}

bool AsciiLikelyListItem(const std::string &text) {
  if (text.size() == 1 && InSet(kListMarks, text[0])) {
    return true;
  }
  size_t position = 0;
  int segments = 0;
  while (position < text.size() && segments < 3) {
    // Up to two opening brackets may stand before a numeral; a third one is no numeral, so the
    // word fails.
    size_t numeral_start = SkipChars(text, position, kOpenBrackets, 2);
    size_t numeral_end = SkipRun(text, numeral_start, IsRoman);
    if (numeral_end == numeral_start) {
      numeral_end = SkipRun(text, numeral_start, IsDigit);
      if (numeral_end == numeral_start) {
        numeral_end = SkipRun(text, numeral_start, IsLatinLetter);
        // Letters outside the Roman set count only one at a time: "a." passes, while "the" stops
        // here with position still 0.
        if (numeral_end - numeral_start != 1) {
          break;
        }
      }
    }
    ++segments;
    size_t after = numeral_end;
    while (after < text.size() && InSet(kCloseBrackets, text[after])) {
      ++after;
    }
    while (after < text.size() && InSet(kSeparators, text[after])) {
      ++after;
    }
    // Without a bracket or separator behind it the numeral must end the word: "1" passes, but "1a"
    // stops at position 1 of 2.
    if (after == numeral_end) {
      position = numeral_end;
      break;
    }
    position = after;
  }
  return position == text.size();
}

bool UniLikelyListItem(const UNICHARSET *unicharset, const WERD_CHOICE *word) {
  if (word->length() == 1) {
    int code = FirstCodePointOf(unicharset, word, 0);
    // The range test keeps codes beyond ASCII from being cut down to a char that happens to be in
    // the set; those are looked up in the Unicode table instead.
    if ((code > 0 && code < 0x80 && InSet(kListMarks, static_cast<char>(code))) ||
        IsUnicodeListMark(code)) {
      return true;
    }
  }
  UnicodeSpanSkipper skipper(unicharset, word);
  uint32_t length = word->length();
  uint32_t position = 0;
  int segments = 0;
  while (position < length && segments < 3) {
    uint32_t numeral_start = skipper.SkipPunc(position);
    // One punctuation mark may lead the first segment, so "((a)" fails here although the plain
    // text test lets two brackets pass. Later segments have none in front, as the skip at the end
    // of the loop has taken them all.
    if (numeral_start > position + 1) {
      break;
    }
    uint32_t numeral_end = skipper.SkipRomans(numeral_start);
    if (numeral_end == numeral_start) {
      numeral_end = skipper.SkipDigits(numeral_start);
      if (numeral_end == numeral_start) {
        numeral_end = skipper.SkipAlpha(numeral_start);
        // SkipAlpha takes the whole run of letters, so a longer word moves further than one place
        // and is refused.
        if (numeral_end != numeral_start + 1) {
          break;
        }
      }
    }
    ++segments;
    position = skipper.SkipPunc(numeral_end);
    if (position == numeral_end) {
      break;
    }
  }
  return position == length;
}

// The two paths set different flags. With a recognised word, a list item or leading punctuation
// both starts and ends an idea; with plain text, a list item only starts one, and the punctuation
// sets decide the rest.
void LeftWordAttributes(const UNICHARSET *unicharset, const WERD_CHOICE *word,
                        const std::string &text, bool *is_list, bool *starts_idea,
                        bool *ends_idea) {
  if (NothingToRead(word, text, is_list, starts_idea, ends_idea)) {
    return;
  }
  if (unicharset != nullptr && word != nullptr) {
    if (UniLikelyListItem(unicharset, word)) {
      *is_list = true;
      *starts_idea = true;
      *ends_idea = true;
    }
    UNICHAR_ID first = word->unichar_id(0);
    // Without a valid id there are no character properties to ask for; what the list test set
    // above stays.
    if (first == INVALID_UNICHAR_ID) {
      return;
    }
    if (unicharset->get_isupper(first)) {
      *starts_idea = true;
    }
    if (unicharset->get_ispunctuation(first)) {
      *starts_idea = true;
      *ends_idea = true;
    }
    return;
  }
  if (AsciiLikelyListItem(text)) {
    *is_list = true;
    *starts_idea = true;
  }
  char first = text[0];
  if (InSet(kOpeningPunctuation, first)) {
    *starts_idea = true;
  }
  if (InSet(kTerminalPunctuation, first)) {
    *ends_idea = true;
  }
  if (first >= 'A' && first <= 'Z') {
    *starts_idea = true;
  }
}

// Mirrors LeftWordAttributes for the end of the row, but a list item does not end an idea by
// itself; the last character has to be punctuation. So "a." sets all three flags and "a" only the
// first two.
void RightWordAttributes(const UNICHARSET *unicharset, const WERD_CHOICE *word,
                         const std::string &text, bool *is_list, bool *starts_idea,
                         bool *ends_idea) {
  if (NothingToRead(word, text, is_list, starts_idea, ends_idea)) {
    return;
  }
  if (unicharset != nullptr && word != nullptr) {
    if (UniLikelyListItem(unicharset, word)) {
      *is_list = true;
      *starts_idea = true;
    }
    // NothingToRead has refused words of length 0, so the subtraction cannot wrap.
    UNICHAR_ID last = word->unichar_id(word->length() - 1);
    if (last == INVALID_UNICHAR_ID) {
      return;
    }
    if (unicharset->get_ispunctuation(last)) {
      *ends_idea = true;
    }
    return;
  }
  if (AsciiLikelyListItem(text)) {
    *is_list = true;
    *starts_idea = true;
  }
  char last = text.back();
  if (InSet(kOpeningPunctuation, last) || InSet(kTerminalPunctuation, last)) {
    *ends_idea = true;
  }
}

std::string RtlEmbed(const std::string &text, bool embed) {
  if (!embed) {
    return text;
  }
  // The closing mark keeps the embedding from running on into whatever text is put behind this
  // one.
  return "\xE2\x80\xAA" + text + "\xE2\x80\xAC";
}

} // namespace zorvangel
