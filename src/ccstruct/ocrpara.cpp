/*
 * Tests whether text lines fit a paragraph model, compares two models and formats one as text. The
 * first-line and body-line checks share one helper and differ only in the indent they pass, so a
 * change to the fitting rule affects both.
 */
#include "ocrpara.h"

#include <cstdio>
#include <cstdlib>

namespace zorvangel {

namespace {

const char *JustificationText(ParagraphJustification justification) {
  switch (justification) {
    case JUSTIFICATION_LEFT:
      return "LEFT";
    case JUSTIFICATION_CENTER:
      return "CENTER";
    case JUSTIFICATION_RIGHT:
      return "RIGHT";
    default:
      return "UNKNOWN";
  }
}

// Left and right models look only at their own side and compare margin plus indent as a sum, so
// how a distance is split between the two does not matter. An unknown justification fits no line.
bool LineFits(ParagraphJustification justification, int32_t margin, int32_t indent,
              int32_t tolerance, int32_t lmargin, int32_t lindent, int32_t rindent,
              int32_t rmargin) {
  switch (justification) {
    case JUSTIFICATION_LEFT:
      return std::abs((lmargin + lindent) - (margin + indent)) <= tolerance;
    case JUSTIFICATION_RIGHT:
      return std::abs((rmargin + rindent) - (margin + indent)) <= tolerance;
    case JUSTIFICATION_CENTER:
      // Shifting a line by d changes the indent difference by 2d, hence the doubled tolerance:
      // indents 30 and 44 fit with a tolerance of 7.
      return std::abs(lindent - rindent) <= 2 * tolerance;
    default:
      return false;
  }
}

} // namespace

bool ParagraphModel::ValidFirstLine(int32_t lmargin, int32_t lindent, int32_t rindent,
                                    int32_t rmargin) const {
  return LineFits(justification_, margin_, first_indent_, tolerance_, lmargin, lindent, rindent,
                  rmargin);
}

bool ParagraphModel::ValidBodyLine(int32_t lmargin, int32_t lindent, int32_t rindent,
                                   int32_t rmargin) const {
  return LineFits(justification_, margin_, body_indent_, tolerance_, lmargin, lindent, rindent,
                  rmargin);
}

bool ParagraphModel::Comparable(const ParagraphModel &other) const {
  if (justification_ != other.justification_) {
    return false;
  }
  if (justification_ == JUSTIFICATION_CENTER || justification_ == JUSTIFICATION_UNKNOWN) {
    return true;
  }
  // Half the average of both tolerances, in integer division: 10 and 10 give 5, 3 and 4 give 1.
  int32_t tolerance = (tolerance_ + other.tolerance_) / 4;
  return std::abs((margin_ + first_indent_) - (other.margin_ + other.first_indent_)) <= tolerance &&
         std::abs((margin_ + body_indent_) - (other.margin_ + other.body_indent_)) <= tolerance;
}

std::string ParagraphModel::ToString() const {
  char buffer[200];
  snprintf(buffer, sizeof(buffer), "margin: %d, first_indent: %d, body_indent: %d, alignment: %s",
           margin_, first_indent_, body_indent_, JustificationText(justification_));
  return buffer;
}

} // namespace zorvangel
