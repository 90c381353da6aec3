// The fixed-pitch decision for the rows, blocks and page, the estimation of
// a row's pitch and the measures of how far a row deviates from a pitch grid.
#ifndef ZORVANGEL_TEXTORD_FIXED_PITCH_H_
#define ZORVANGEL_TEXTORD_FIXED_PITCH_H_

#include <cstdint>

#include "blobbox.h"
#include "ocrblock.h"
#include "points.h"
#include "statistc.h"
#include "stop_test.h"

namespace zorvangel {

// The pitch decision of a row or block.
enum PITCH_DECISION : int32_t {
  PD_UNDECIDED,       // No usable evidence yet.
  PD_DEFINITE_FIXED,  // Fixed pitch, strong evidence.
  PD_MAYBE_FIXED,     // Fixed pitch, weak evidence.
  PD_DEFINITE_PROP,   // Proportional, strong evidence.
  PD_MAYBE_PROP,      // Proportional, weak evidence.
  PD_CORRECTED_FIXED, // Made fixed by the votes of similar rows.
  PD_CORRECTED_PROP,  // Made proportional by the votes of similar rows.
};

// Proportional rows are cut into words by their spacing statistics.
inline bool is_prop_decision(int32_t decision) {
  return decision == PD_DEFINITE_PROP || decision == PD_CORRECTED_PROP;
}

// A block whose BLOCK has no polygon or a text polygon.
bool is_text_block(const TO_BLOCK *block);

// Page, block and row decisions. stop_test is asked per block and per row;
// a stopped page is left with its rows half decided, to be dropped.
void compute_fixed_pitch(ICOORD page_tr, TO_BLOCK_LIST *port_blocks, float gradient,
                         FCOORD rotation, bool testing_on, const StopTest &stop_test = StopTest());
void compute_block_pitch(TO_BLOCK *block, FCOORD rotation, int32_t block_index, bool testing_on);
bool compute_rows_pitch(TO_BLOCK *block, int32_t block_index, bool testing_on);
bool try_doc_fixed(ICOORD page_tr, TO_BLOCK_LIST *port_blocks, float gradient);
bool try_block_fixed(TO_BLOCK *block, int32_t block_index);
bool try_rows_fixed(TO_BLOCK *block, int32_t block_index, bool testing_on);
bool fixed_pitch_row(TO_ROW *row, BLOCK *block, int32_t block_index);
void fix_row_pitch(TO_ROW *bad_row, TO_BLOCK *bad_block, TO_BLOCK_LIST *blocks, int32_t row_target,
                   int32_t block_target);
void count_block_votes(TO_BLOCK *block, int32_t &def_fixed, int32_t &def_prop, int32_t &maybe_fixed,
                       int32_t &maybe_prop, int32_t &corr_fixed, int32_t &corr_prop,
                       int32_t &dunno);
void print_block_counts(TO_BLOCK *block, int32_t block_index);
void find_repeated_chars(TO_BLOCK *block, bool testing_on);

// Row pitch estimation.
bool row_pitch_stats(TO_ROW *row, int32_t maxwidth, bool testing_on);
bool count_pitch_stats(TO_ROW *row, STATS *gap_stats, STATS *pitch_stats, float initial_pitch,
                       float min_space, bool ignore_outsize, bool split_outsize, int32_t dm_gap);
bool find_row_pitch(TO_ROW *row, int32_t maxwidth, int32_t dm_gap, TO_BLOCK *block,
                    int32_t block_index, int32_t row_index, bool testing_on);
float tune_row_pitch(TO_ROW *row, STATS *projection, int16_t projection_left,
                     int16_t projection_right, float space_size, float &initial_pitch,
                     float &best_sp_sd, int16_t &best_mid_cuts, ICOORDELT_LIST *best_cells,
                     bool testing_on);
float tune_row_pitch2(TO_ROW *row, STATS *projection, int16_t projection_left,
                      int16_t projection_right, float space_size, float &initial_pitch,
                      float &best_sp_sd, int16_t &best_mid_cuts, ICOORDELT_LIST *best_cells,
                      bool testing_on);
int sort_floats(const void *arg1, const void *arg2);

// Deviation from a pitch grid.
float compute_pitch_sd(TO_ROW *row, STATS *projection, int16_t projection_left,
                       int16_t projection_right, float space_size, float initial_pitch,
                       float &sp_sd, int16_t &mid_cuts, ICOORDELT_LIST *row_cells, bool testing_on,
                       int16_t start = 0, int16_t end = 0);
float compute_pitch_sd2(TO_ROW *row, STATS *projection, int16_t projection_left,
                        int16_t projection_right, float initial_pitch, int16_t &occupation,
                        int16_t &mid_cuts, ICOORDELT_LIST *row_cells, bool testing_on,
                        int16_t start = 0, int16_t end = 0);
void print_pitch_sd(TO_ROW *row, STATS *projection, int16_t projection_left,
                    int16_t projection_right, float space_size, float initial_pitch);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_FIXED_PITCH_H_
