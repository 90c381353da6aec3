// ZorvBaseAPI members (baseapi.h): UNLV text.
// UNLV text of a page: single-byte (Latin-1) text in which '^' marks a
// rejected character and '~' stands for a crunched word or a character
// Latin-1 cannot hold, and its renderer.
#include "unlv_text.h"

#include <algorithm>
#include <string>

#include "baseapi.h"
#include "helpers.h"
#include "pageres.h"
#include "unichar.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The Latin-1 byte for a code point: a few typographic marks fold to their
// plain forms; -1 for what Latin-1 cannot hold.
int Latin1Byte(int code_point) {
  switch (code_point) {
    case 0x20AC: // euro sign
      return 162;
    case 0x201C: // curly double quotes
    case 0x201D:
      return 34;
    case 0x2018: // curly single quotes
    case 0x2019:
      return 39;
    case 0x2022: // bullet
      return 183;
    case 0x2014: // em dash
      return 45;
    default:
      return code_point >= 0 && code_point <= 255 ? code_point : -1;
  }
}

// The switches carried from word to word.
struct UnlvState {
  bool tilde_written = false;
  bool at_line_start = true;
  bool after_tilde = false;
};

void EndLine(std::string *out, UnlvState *state) {
  *out += '\n';
  state->tilde_written = false;
  state->at_line_start = true;
  state->after_tilde = false;
}

// A line end only where the line holds something.
void EndLineIfWritten(const WERD &word, std::string *out, UnlvState *state) {
  if (word.flag(W_EOL) && !state->at_line_start) {
    EndLine(out, state);
  }
}

// After a written tilde: the line ends, or the tilde is remembered.
void EndAfterTilde(const WERD &word, std::string *out, UnlvState *state) {
  if (word.flag(W_EOL)) {
    EndLine(out, state);
  } else {
    state->tilde_written = true;
    state->at_line_start = false;
    state->after_tilde = true;
  }
}

// One tilde, unless the last thing written was one.
void WriteTilde(const WERD &word, std::string *out, UnlvState *state) {
  if (state->tilde_written) {
    EndLineIfWritten(word, out, state);
  } else {
    *out += '~';
    EndAfterTilde(word, out, state);
  }
}

// The code points of one character, each as its Latin-1 byte, or '~' where
// it has none (a space, a tilde, a code point Latin-1 cannot hold or a
// stray byte).
void WriteCodePoints(const char *bytes, size_t length, std::string *out, UnlvState *state) {
  for (size_t at = 0; at < length;) {
    const size_t left = length - at;
    const int step = UNICHAR::utf8_valid_step(bytes + at, left > 4 ? 4 : static_cast<int>(left));
    const int code_point = step > 0 ? UNICHAR(bytes + at, step).first_uni() : -1;
    const int byte = code_point == ' ' || code_point == '~' ? -1 : Latin1Byte(code_point);
    if (byte < 0) {
      *out += '~';
      state->tilde_written = true;
    } else {
      *out += static_cast<char>(byte);
      state->tilde_written = false;
    }
    at += step > 0 ? step : 1;
  }
}

void WriteNormalWord(const WERD_RES &word_res, std::string *out, UnlvState *state) {
  const WERD &word = *word_res.word;
  std::string text;
  std::string lengths;
  if (word_res.best_choice != nullptr) {
    word_res.best_choice->string_and_lengths(&text, &lengths);
  }
  size_t index = 0;
  size_t offset = 0;
  // A leading space after a written tilde would repeat it.
  if (state->tilde_written && word.blanks() == 0 && !text.empty() && text[0] == ' ' &&
      !lengths.empty()) {
    index = 1;
    offset = static_cast<unsigned char>(lengths[0]);
  }
  if (index >= lengths.size() || offset >= text.size() || text[offset] == '\0') {
    state->after_tilde = false;
    EndLineIfWritten(word, out, state);
    return;
  }
  if (!state->at_line_start) {
    *out += ' ';
  }
  for (; index < lengths.size() && offset < text.size(); ++index) {
    const int length = static_cast<unsigned char>(lengths[index]);
    const char first = text[offset];
    if (first == ' ' || first == '~') {
      *out += '~';
      state->tilde_written = true;
    } else {
      // Words of box-only runs have no reject map.
      if (index < static_cast<size_t>(word_res.reject_map.length()) &&
          word_res.reject_map[static_cast<uint16_t>(index)].is_rejected()) {
        *out += '^';
      }
      // A character may be several code points (a ligature learnt as its
      // letters): each is written.
      WriteCodePoints(text.c_str() + offset, std::min<size_t>(length, text.size() - offset), out,
                      state);
    }
    offset += length;
  }
  if (word.flag(W_EOL)) {
    EndLine(out, state);
  } else {
    state->at_line_start = false;
    state->after_tilde = false;
  }
}

void WriteCrunchedWord(const WERD_RES &word_res, std::string *out, UnlvState *state) {
  const WERD &word = *word_res.word;
  const bool fuzzy = word.flag(W_FUZZY_SP) || word.flag(W_FUZZY_NON);
  if (state->after_tilde) {
    if (word_res.crunch_mode == CRUNCH_KEEP_SPACE && word.blanks() > 0 && !fuzzy) {
      if (word.flag(W_BOL)) {
        WriteTilde(word, out, state);
      } else {
        *out += " ~";
        EndAfterTilde(word, out, state);
      }
    } else {
      EndLineIfWritten(word, out, state);
    }
  } else if (word.flag(W_BOL) || word.blanks() == 0 || fuzzy) {
    WriteTilde(word, out, state);
  } else {
    *out += " ~";
    EndAfterTilde(word, out, state);
  }
}

} // namespace

char *ZorvBaseAPI::GetUNLVText() {
  if (engine_ == nullptr || (!page_recognised_ && Recognize(nullptr) < 0)) {
    return nullptr;
  }
  if (page_results_ == nullptr) {
    return nullptr;
  }
  // Built in a growing string: the length estimate does not cover every
  // crunched word's marks.
  std::string out;
  UnlvState state;
  for (PAGE_RES_IT page_res_it(page_results_.get()); page_res_it.word() != nullptr;
       page_res_it.forward()) {
    WERD_RES *word = page_res_it.word();
    switch (word->crunch_mode) {
      case CRUNCH_NONE:
        // The suspect level decides which rejections the text still marks.
        if (word->best_choice != nullptr) {
          engine_->set_unlv_suspects(word);
        }
        WriteNormalWord(*word, &out, &state);
        break;
      case CRUNCH_DELETE:
        EndLineIfWritten(*word->word, &out, &state);
        break;
      default:
        WriteCrunchedWord(*word, &out, &state);
        break;
    }
  }
  out += '\n';
  return NewCharArrayCopy(out);
}

ZorvUnlvRenderer::ZorvUnlvRenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "unlv", "the UNLV output") {}

bool ZorvUnlvRenderer::AddImageHandler(ZorvBaseAPI *api) {
  return AppendPageText(api->GetUNLVText());
}

} // namespace zorvangel
