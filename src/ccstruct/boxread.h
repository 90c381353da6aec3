// Box files: one text and box per line, beside a page image. Readers of
// single lines, of whole files and of box data in memory, and the writer of
// one line.
#ifndef ZORVANGEL_CCSTRUCT_BOXREAD_H_
#define ZORVANGEL_CCSTRUCT_BOXREAD_H_

#include <cstdio>
#include <string>
#include <vector>

#include "errcode.h"
#include "rect.h"

namespace zorvangel {

constexpr ERRCODE CANTOPENFILE("Can't open file");

// The longest text field of a line, in bytes.
constexpr int kBoxReadBufSize = 1024;

// The box file of an image: a processed-image suffix or the extension of
// the last path component goes, ".box" comes.
std::string BoxFileName(const char *image_filename);

// Opens the box file of the image for binary reading; null, after one
// diagnostic line, when it cannot be opened.
FILE *OpenBoxFile(const char *fname);

// Reads lines until a valid box of target_page (any page when negative);
// at the end of the file closes it and returns false.
bool ReadNextBox(int target_page, int *line_number, FILE *box_file, std::string &utf8_str,
                 TBOX *bounding_box);
bool ReadNextBox(int *line_number, FILE *box_file, std::string &utf8_str, TBOX *bounding_box);

// Parses NUL-terminated box data and appends every accepted box to the
// vectors given; true when at least one box was accepted.
bool ReadMemBoxes(int target_page, bool skip_blanks, const char *box_data, bool continue_on_failure,
                  std::vector<TBOX> *boxes, std::vector<std::string> *texts,
                  std::vector<std::string> *box_texts, std::vector<int> *pages);
// The same for the box file of the image.
bool ReadAllBoxes(int target_page, bool skip_blanks, const char *filename, std::vector<TBOX> *boxes,
                  std::vector<std::string> *texts, std::vector<std::string> *box_texts,
                  std::vector<int> *pages);

// Parses one line; on failure the text is empty and the box the empty box.
bool ParseBoxFileStr(const char *boxfile_str, int *page_number, std::string &utf8_str,
                     TBOX *bounding_box);

// One box-file line without line end.
void MakeBoxFileStr(const char *unichar_str, const TBOX &box, int page_num, std::string &box_str);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_BOXREAD_H_
