// Zorvangel members (zorvangelclass.h): the diacritics set aside by layout.
// Small outlines (dots, accents, specks) that layout analysis moved out of
// a word into its noise list are given back when classifying with them
// beats classifying without them: into the blob they overlap, into a
// neighbouring blob, or as a blob of their own.
#include <memory>
#include <string>
#include <vector>

#include "errcode.h"
#include "pageres.h"
#include "pass_types.h"
#include "stepblob.h"
#include "tprintf.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Whether the outline box lies mostly over the blob box in x: over half
// the outline's width or half the blob's.
bool MajorOverlap(const TBOX &blob_box, const TBOX &noise_box) {
  // Starts from the whole outline width and takes off what sticks out on each side. With a blob
  // from 10 to 30 and an outline from 25 to 37, 12 loses 7 and leaves 5, which reaches neither 6
  // nor 10, so the answer is no. Boxes that lie apart give a negative overlap.
  int overlap = noise_box.width();
  if (blob_box.left() > noise_box.left()) {
    overlap -= blob_box.left() - noise_box.left();
  }
  if (blob_box.right() < noise_box.right()) {
    overlap -= noise_box.right() - blob_box.right();
  }
  // The halves are integer divisions that round down, and reaching a half is enough.
  return overlap >= noise_box.width() / 2 || overlap >= blob_box.width() / 2;
}

// Each box's left edge is at most the other's right edge.
bool XOverlap(const TBOX &a, const TBOX &b) {
  // Boxes that merely touch at an edge count as overlapping.
  return a.left() <= b.right() && b.left() <= a.right();
}

// The union of the boxes of the chosen outlines.
TBOX ChosenBox(const std::vector<bool> &chosen, const std::vector<C_OUTLINE *> &noise) {
  TBOX box;
  for (size_t i = 0; i < noise.size(); ++i) {
    if (chosen[i] && noise[i] != nullptr) {
      box += noise[i]->bounding_box();
    }
  }
  return box;
}

void PrintBox(const TBOX &box) {
  tprintf("Bounding box=(%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(), box.top());
}

// One 'T' or 'F' per outline.
void PrintSet(const std::vector<bool> &set) {
  for (bool b : set) {
    tprintf("%c", b ? 'T' : 'F');
  }
}

} // namespace

// Works in two stages: outlines over a blob are tried on that blob, and the rest are then tried in
// runs on neighbouring blobs or as new ones. Returns whether any outline was used; fuzzy_next can
// be set only by the second stage.
bool Zorvangel::ReassignDiacritics(int pass, PAGE_RES_IT *it, bool *fuzzy_next) {
  *fuzzy_next = false;
  WERD *word = it->word()->word;
  // The word needs at least one real blob, because AssignDiacriticsToNewBlobs uses the left
  // neighbour it finds without a null check. The limit on noise blobs bounds the number of trial
  // classifications.
  if (word->rej_cblob_list()->empty() || word->cblob_list()->empty() ||
      word->rej_cblob_list()->length() > noise_maxperword) {
    return false;
  }
  C_BLOB_IT noise_it(word->rej_cblob_list());
  // Sorting comes before the outlines are collected, since the second stage treats neighbouring
  // indices as neighbours on the page.
  noise_it.sort(&C_BLOB::SortByXMiddle);
  std::vector<C_OUTLINE *> noise;
  word->GetNoiseOutlines(&noise);
  std::vector<bool> wanted;
  std::vector<bool> overlapped;
  std::vector<C_BLOB *> targets;
  AssignDiacriticsToOverlappingBlobs(noise, pass, word, it, &wanted, &overlapped, &targets);
  // The overlapping outlines go to the word (or back to its noise) now.
  int overlapped_count = 0;
  int overlapped_used = 0;
  std::vector<bool> given_wanted;
  std::vector<C_BLOB *> given_targets;
  std::vector<C_OUTLINE *> given;
  for (size_t i = 0; i < noise.size(); ++i) {
    // Overlapping outlines leave the noise vector whether wanted or not, so one that its blobs
    // turned down is not tried again in the second stage.
    if (overlapped[i]) {
      ++overlapped_count;
      if (wanted[i]) {
        ++overlapped_used;
      }
      given_wanted.push_back(wanted[i]);
      given_targets.push_back(targets[i]);
      given.push_back(noise[i]);
      // The slot is nulled rather than erased, which keeps the indices of the parallel vectors
      // aligned and splits the remaining outlines into separate runs.
      noise[i] = nullptr;
    }
  }
  // This has to precede the second stage, so that neighbouring blobs are judged there with the
  // outlines they have just gained.
  word->AddSelectedOutlines(given_wanted, given_targets, given, nullptr);
  // Both vectors are reset inside this call, which is why the overlapped counts and the given
  // lists were taken beforehand.
  AssignDiacriticsToNewBlobs(noise, pass, word, it, &wanted, &targets);
  int non_overlapped = 0;
  int non_overlapped_used = 0;
  for (size_t i = 0; i < noise.size(); ++i) {
    if (noise[i] != nullptr) {
      ++non_overlapped;
      if (wanted[i]) {
        ++non_overlapped_used;
      }
    }
  }
  if (debug_noise_removal) {
    tprintf("Used %d/%d overlapped %d/%d non-overlapped diacritics on word:", overlapped_used,
            overlapped_count, non_overlapped_used, non_overlapped);
    PrintBox(word->bounding_box());
  }
  if (word->AddSelectedOutlines(wanted, targets, noise, fuzzy_next)) {
    it->MakeCurrentWordFuzzy();
  }
  return overlapped_used > 0 || non_overlapped_used > 0;
}

// An outline may overlap several blobs; it goes to the first one in list order that accepts it and
// is then hidden from the later ones. A refusal leaves it open to the next blob.
void Zorvangel::AssignDiacriticsToOverlappingBlobs(const std::vector<C_OUTLINE *> &noise, int pass,
                                                   WERD *word, PAGE_RES_IT *it,
                                                   std::vector<bool> *wanted,
                                                   std::vector<bool> *overlapped,
                                                   std::vector<C_BLOB *> *targets) {
  wanted->assign(noise.size(), false);
  overlapped->assign(noise.size(), false);
  targets->assign(noise.size(), nullptr);
  C_BLOB_IT blob_it(word->cblob_list());
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    C_BLOB *blob = blob_it.data();
    const TBOX blob_box = blob->bounding_box();
    std::vector<bool> candidates(noise.size(), false);
    int count = 0;
    for (size_t i = 0; i < noise.size(); ++i) {
      if ((*wanted)[i] || noise[i] == nullptr) {
        continue;
      }
      if (MajorOverlap(blob_box, noise[i]->bounding_box())) {
        candidates[i] = true;
        (*overlapped)[i] = true;
        ++count;
      }
    }
    if (debug_noise_removal) {
      tprintf("%d noise outlines overlap blob at:", count);
      PrintBox(blob_box);
    }
    // At noise_maxperblob or more candidates the blob is skipped, though they stay marked as
    // overlapped. The limit matters because the search grows quadratically: 4 candidates can take
    // 1+4+3+2 = 10 classifications, besides that of the bare blob.
    if (count > 0 && count < noise_maxperblob &&
        SelectGoodDiacriticOutlines(pass, noise_cert_basechar, it, blob, noise, count,
                                    &candidates)) {
      // On success candidates has been narrowed to the winning subset, so outlines dropped by the
      // search remain available to later blobs.
      for (size_t i = 0; i < noise.size(); ++i) {
        if (candidates[i]) {
          (*wanted)[i] = true;
          (*targets)[i] = blob;
        }
      }
    }
  }
}

// Each run ends in one of three ways, tried in order: joined to a neighbouring blob, made into a
// new blob (wanted with a null target), or left unwanted.
void Zorvangel::AssignDiacriticsToNewBlobs(const std::vector<C_OUTLINE *> &noise, int pass,
                                           WERD *word, PAGE_RES_IT *it, std::vector<bool> *wanted,
                                           std::vector<C_BLOB *> *targets) {
  wanted->assign(noise.size(), false);
  targets->assign(noise.size(), nullptr);
  size_t i = 0;
  while (i < noise.size()) {
    if (noise[i] == nullptr) {
      ++i;
      continue;
    }
    // One run of consecutive outlines, tried together.
    std::vector<bool> run(noise.size(), false);
    TBOX run_box;
    int run_length = 0;
    // The inner loop advances the outer index, so the next round starts behind this run.
    for (; i < noise.size() && noise[i] != nullptr; ++i) {
      run[i] = true;
      run_box += noise[i]->bounding_box();
      ++run_length;
    }
    if (debug_noise_removal) {
      tprintf("Num blobless outlines = %d\n", run_length);
    }
    C_BLOB *left_blob = nullptr;
    C_BLOB *right_blob = nullptr;
    C_BLOB_IT blob_it(word->cblob_list());
    // Finds the first blob whose successor starts right of the run's left edge. With blobs
    // starting at 10, 40 and 70 and a run at 45, the left blob is the one at 40 and the right one
    // that at 70. A run at 5, before all blobs, still gets the blob at 10 as its left one.
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      if (blob_it.at_last() || blob_it.data_relative(1)->bounding_box().left() > run_box.left()) {
        left_blob = blob_it.data();
        right_blob = blob_it.at_last() ? nullptr : blob_it.data_relative(1);
        break;
      }
    }
    const bool left_overlaps = XOverlap(left_blob->bounding_box(), run_box);
    const bool right_overlaps =
        right_blob != nullptr && XOverlap(right_blob->bounding_box(), run_box);
    std::vector<bool> chosen = run;
    // The chosen outlines become wanted, for the target or a new blob.
    const auto take = [&](C_BLOB *target) {
      for (size_t j = 0; j < noise.size(); ++j) {
        if (chosen[j]) {
          (*wanted)[j] = true;
          (*targets)[j] = target;
        }
      }
    };
    bool done = false;
    // If just one neighbour overlaps the run, only that one is tried. If both or neither do, the
    // left goes first and the right follows when the left refuses.
    if (left_overlaps || right_blob == nullptr || !right_overlaps) {
      if (SelectGoodDiacriticOutlines(pass, noise_cert_disjoint, it, left_blob, noise, run_length,
                                      &chosen)) {
        if (debug_noise_removal) {
          tprintf("Added to left blob\n");
        }
        take(left_blob);
        done = true;
      }
    }
    if (!done && right_blob != nullptr && (!left_overlaps || right_overlaps)) {
      chosen = run;
      if (SelectGoodDiacriticOutlines(pass, noise_cert_disjoint, it, right_blob, noise, run_length,
                                      &chosen)) {
        if (debug_noise_removal) {
          tprintf("Added to right blob\n");
        }
        take(right_blob);
        done = true;
      }
    }
    if (!done) {
      chosen = run;
      // With a null blob there is no certainty to compare against, so noise_cert_punc itself is
      // the target.
      if (SelectGoodDiacriticOutlines(pass, noise_cert_punc, it, nullptr, noise, run_length,
                                      &chosen)) {
        if (debug_noise_removal) {
          tprintf("Fitted between blobs\n");
        }
        take(nullptr);
      }
    }
  }
}

// Searches for the subset of chosen that classifies best and accepts it if it reaches the target.
// count must equal the number of true entries in chosen, which is overwritten only on success.
bool Zorvangel::SelectGoodDiacriticOutlines(int pass, float threshold, PAGE_RES_IT *it,
                                            C_BLOB *blob, const std::vector<C_OUTLINE *> &noise,
                                            int count, std::vector<bool> *chosen) {
  std::string text;
  float target = threshold;
  if (blob != nullptr) {
    float c2 = 0.0f;
    const float c0 = ClassifyBlobAsWord(pass, it, blob, &text, &c2);
    if (debug_noise_removal) {
      tprintf("No Noise blob classified as %s=%g(%g) at:", text.c_str(), c0, c2);
      PrintBox(blob->bounding_box());
    }
    // The target lies between the bare blob's certainty and the threshold, placed by the factor.
    // For example, with c0 = -2, threshold = -8 and factor 0.5 it is -5, so noise may cost some
    // certainty; with c0 = -10 it is -9, so noise must improve the result.
    target = c0 - (c0 - threshold) * noise_cert_factor;
  }
  std::vector<bool> trial = *chosen;
  std::vector<bool> best_set = trial;
  float best_score = ClassifyBlobPlusOutlines(trial, noise, pass, it, blob, &text);
  if (debug_noise_removal) {
    tprintf("All Noise blob classified as %s=%g, delta=%g at:", text.c_str(), best_score,
            best_score - target);
    PrintBox(ChosenBox(trial, noise));
  }
  // Greedy removal: drop the outline whose absence helps most, while that
  // still beats the best score.
  int remaining = count;
  // Stopping at one outline keeps the empty set from being tried.
  while (remaining > 1) {
    int best_index = -1;
    for (size_t i = 0; i < noise.size(); ++i) {
      if (!trial[i]) {
        continue;
      }
      trial[i] = false;
      const float score = ClassifyBlobPlusOutlines(trial, noise, pass, it, blob, &text);
      if (debug_noise_removal) {
        PrintSet(trial);
        tprintf(" blob classified as %s=%g, delta=%g) at:", text.c_str(), score, score - target);
        PrintBox(ChosenBox(trial, noise));
      }
      // best_score carries over between rounds and ties do not replace it. If the full set scores
      // -6 and single removals give -5, -4 and -4.5, the second is dropped, and the next round has
      // to beat -4.
      if (score > best_score) {
        best_score = score;
        best_set = trial;
        best_index = static_cast<int>(i);
      }
      // Puts the outline back so that each trial in a round lacks exactly one outline of the
      // current set.
      trial[i] = true;
    }
    if (best_index < 0) {
      break;
    }
    trial[best_index] = false;
    --remaining;
  }
  if (best_score < target) {
    return false;
  }
  *chosen = best_set;
  if (debug_noise_removal) {
    tprintf("%s noise combination ", blob != nullptr ? "Adding" : "New");
    PrintSet(best_set);
    tprintf(" yields certainty %g, beating target of %g\n", best_score, target);
  }
  return true;
}

// Returns the certainty when a blob is given and -c2 when not, so scores from the two cases are on
// different scales and must not be compared.
float Zorvangel::ClassifyBlobPlusOutlines(const std::vector<bool> &chosen,
                                          const std::vector<C_OUTLINE *> &noise, int pass,
                                          PAGE_RES_IT *it, C_BLOB *blob, std::string *text) {
  // The outlines are borrowed: they go in front of the blob's own and come
  // out again, so the blob is left as it was.
  C_BLOB *trial_blob = blob;
  // Without a blob the outlines are tried in an empty one of our own.
  std::unique_ptr<C_BLOB> own_blob;
  int borrowed = 0;
  if (trial_blob == nullptr) {
    own_blob = std::make_unique<C_BLOB>();
    trial_blob = own_blob.get();
  }
  C_OUTLINE_LIST borrowed_list;
  C_OUTLINE_IT borrowed_it(&borrowed_list);
  for (size_t i = 0; i < noise.size(); ++i) {
    if (chosen[i] && noise[i] != nullptr) {
      borrowed_it.add_to_end(noise[i]);
      ++borrowed;
    }
  }
  C_OUTLINE_IT ol_it(trial_blob->out_list());
  ol_it.move_to_first();
  ol_it.add_list_before(&borrowed_list);
  float c2 = 0.0f;
  const float certainty = ClassifyBlobAsWord(pass, it, trial_blob, text, &c2);
  // Undoes the insertion by position: with a and b put before X and Y, two extractions from the
  // front leave X and Y. This must happen before own_blob is destroyed, or it would go with the
  // borrowed outlines still in its list.
  ol_it.move_to_first();
  for (int i = 0; i < borrowed; ++i) {
    ol_it.extract();
    ol_it.forward();
  }
  if (blob == nullptr) {
    return -c2;
  }
  return certainty;
}

// Classifies the blob by putting a temporary one-blob word into the page results, running the
// normal word recogniser on it and removing it again. The deep copy keeps the caller's blob, and
// any outlines borrowed into it, out of that word.
float Zorvangel::ClassifyBlobAsWord(int pass, PAGE_RES_IT *it, C_BLOB *blob, std::string *text,
                                    float *c2) {
  WERD *real_word = it->word()->word;
  WERD *word = real_word->ConstructFromSingleBlob(real_word->flag(W_BOL), real_word->flag(W_EOL),
                                                  C_BLOB::deep_copy(blob));
  WERD_RES *word_res = it->InsertSimpleCloneWord(*it->word(), word);
  PAGE_RES_IT word_it(it->page_res);
  // A second iterator walks from the start of the page to the inserted word, leaving the caller's
  // iterator in place.
  while (word_it.word() != nullptr && word_it.word() != word_res) {
    word_it.forward();
  }
  ASSERT_HOST_MSG(word_it.word() == word_res, "it.word() == word_res\n");
  WordData word_data(word_it);
  // Setup is always for pass 1, while the classification below uses the caller's pass.
  SetupWordPassN(1, &word_data);
  classify_word_and_language(pass, &word_it, &word_data);
  const WERD_RES *result = word_it.word();
  const WERD_CHOICE *raw = result->raw_choice;
  float certainty = 0.0f;
  *c2 = 0.0f;
  text->clear();
  // Without a raw choice the certainty and c2 stay 0 and the text stays empty.
  if (raw != nullptr) {
    if (debug_noise_removal) {
      tprintf("word xheight=%g, row=%g, range=[%g,%g]\n", result->x_height,
              word_data.row->x_height(), raw->min_x_height(), raw->max_x_height());
    }
    certainty = raw->certainty();
    // c2 is the squared certainty over the rating: certainty -4 and rating 8 give 2. A rating of
    // zero or less gives 0 instead of a division.
    const float rating = raw->rating();
    *c2 = rating > 0.0f ? certainty * certainty / rating : 0.0f;
    *text = raw->text_string();
  } else if (debug_noise_removal) {
    tprintf("Got word with null raw choice xheight=%g, row=%g\n", result->x_height,
            word_data.row->x_height());
  }
  // The results have been copied out by now, as raw belongs to the word being deleted.
  word_it.DeleteCurrentWord();
  // The word list was changed through word_it, so the caller's iterator has to be brought back in
  // step before its next use.
  it->ResetWordIterator();
  return certainty;
}

} // namespace zorvangel
