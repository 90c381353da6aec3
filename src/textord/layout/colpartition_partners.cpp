// ColPartition members (colpartition.h): partners. The links to the
// partitions above and below, and their refinement: at most one partner per
// side survives for block making, and partner runs share one type.
#include "colpartition.h"

#include <unordered_set>
#include <vector>

#include "aligned_runs.h"
#include "colpartition_internal.h"
#include "colpartitiongrid.h"
#include "tprintf.h"

namespace zorvangel {

// Links both partitions at once: if partner is above this one, this one is below partner. The
// lists are sorted by left box edge, and the true flag keeps a partition from being entered twice.
void ColPartition::AddPartner(bool upper, ColPartition *partner) {
  if (upper) {
    partner->lower_partners_.add_sorted(SortByBoxLeft<ColPartition>, true, this);
    upper_partners_.add_sorted(SortByBoxLeft<ColPartition>, true, partner);
  } else {
    partner->upper_partners_.add_sorted(SortByBoxLeft<ColPartition>, true, this);
    lower_partners_.add_sorted(SortByBoxLeft<ColPartition>, true, partner);
  }
}

// Removes one direction of the link only. The caller must also clear the opposite list of partner,
// or a pointer to this partition stays there. A partner that is not in the list is no error.
void ColPartition::RemovePartner(bool upper, ColPartition *partner) {
  ColPartition_C_IT it(upper ? &upper_partners_ : &lower_partners_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data() == partner) {
      it.extract();
      break;
    }
  }
}

// Returns null both for no partner and for several, so a caller following a chain stops at a gap
// as well as at a fork.
ColPartition *ColPartition::SingletonPartner(bool upper) {
  ColPartition_CLIST *partners = upper ? &upper_partners_ : &lower_partners_;
  if (!partners->singleton()) {
    return nullptr;
  }
  ColPartition_C_IT it(partners);
  return it.data();
}

namespace {

// Unlinks partner from part's list on that side and part from partner's
// opposite list.
void RemovePartnerLink(ColPartition *part, bool upper, ColPartition *partner) {
  partner->RemovePartner(!upper, part);
  part->RemovePartner(upper, partner);
}

bool HasPartner(ColPartition_CLIST *partners, const ColPartition *part) {
  ColPartition_C_IT it(partners);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data() == part) {
      return true;
    }
  }
  return false;
}

bool TwoOrMore(ColPartition_CLIST *partners) {
  return !partners->empty() && !partners->singleton();
}

// Whether a refinement step of part is traced; prints the step's header
// when it is.
bool RefineStepDebug(const ColPartition &part, const char *step, bool upper,
                     ColPartition_CLIST *partners) {
  const TBOX &box = part.bounding_box();
  // The lower left corner of the box decides; partitions outside the region print nothing.
  if (!AlignedBlob::WithinTestRegion(kTestLevel, box.left(), box.bottom())) {
    return false;
  }
  tprintf("Refining %d %s partners by %s for:\n", partners->length(), upper ? "Upper" : "Lower",
          step);
  part.Print();
  return true;
}

} // namespace

// Works on partitions whose type is similar to type, so the caller runs it once per type and then
// with PBT_COUNT for the final pass. get_desperate and grid matter in the first case only.
void ColPartition::RefinePartners(PolyBlockType type, bool get_desperate, ColPartitionGrid *grid) {
  if (TypesSimilar(type_, type)) {
    RefinePartnersInternal(true, get_desperate, grid);
    RefinePartnersInternal(false, get_desperate, grid);
  } else if (type == PBT_COUNT) {
    // The final pass: a single partner of the wrong type goes too.
    RefinePartnersByType(true, &upper_partners_);
    RefinePartnersByType(false, &lower_partners_);
    // A merge elsewhere can give a partition several partners again. The overlap step needs a
    // non-empty list, hence the test, and leaves exactly one.
    if (TwoOrMore(&upper_partners_)) {
      RefinePartnersByOverlap(true, &upper_partners_);
    }
    if (TwoOrMore(&lower_partners_)) {
      RefinePartnersByOverlap(false, &lower_partners_);
    }
  }
}

// Runs the steps from the surest to the crudest and stops as soon as one partner or none is left.
// Type and shortcut steps cut links, the merge steps join partitions, and overlap finally picks
// one.
void ColPartition::RefinePartnersInternal(bool upper, bool get_desperate, ColPartitionGrid *grid) {
  ColPartition_CLIST *partners = upper ? &upper_partners_ : &lower_partners_;
  if (!TwoOrMore(partners)) {
    return;
  }
  RefinePartnersByType(upper, partners);
  if (!TwoOrMore(partners)) {
    return;
  }
  RefinePartnerShortcuts(upper, partners);
  if (!TwoOrMore(partners)) {
    return;
  }
  // Merging is tried for running text only, first where it adds no overlap and then at the cost of
  // some.
  if ((type_ == PBT_FLOWING_TEXT || type_ == PBT_INLINE_EQUATION) && get_desperate) {
    RefineTextPartnersByMerge(upper, false, partners, grid);
    if (TwoOrMore(partners)) {
      RefineTextPartnersByMerge(upper, true, partners, grid);
    }
    if (TwoOrMore(partners)) {
      RefinePartnersByOverlap(upper, partners);
    }
  } else {
    RefinePartnersByOverlap(upper, partners);
  }
}

void ColPartition::RefinePartnersByType(bool upper, ColPartition_CLIST *partners) {
  bool debug = RefineStepDebug(*this, "type", upper, partners);
  ColPartition_C_IT it(partners);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *partner = it.data();
    bool keep;
    // The type of this partition selects the rule, so a text line drops an image partner and an
    // image drops a text partner.
    if (!IsImageType() && !IsLineType() && type_ != PBT_TABLE) {
      keep = TypesSimilar(type_, partner->type_);
    } else {
      // Images, lines and tables link only polygonal image pieces.
      keep = blob_type_ == BRT_POLYIMAGE && partner->blob_type_ == BRT_POLYIMAGE;
    }
    if (debug) {
      tprintf(keep ? "Keeping partner:" : "Removing partner:");
      partner->Print();
    }
    if (!keep) {
      // The own list is changed through the walking iterator, which allows extraction; calling
      // RemovePartner on it here would change the list behind the iterator's back.
      partner->RemovePartner(!upper, this);
      it.extract();
    }
  }
}

// Removes links that skip a partition in between, starting the walk again after each removal until
// nothing more is found or one partner is left.
void ColPartition::RefinePartnerShortcuts(bool upper, ColPartition_CLIST *partners) {
  bool done_any;
  do {
    // The list is changed only after its walk is over.
    ColPartition *to_remove = nullptr;
    ColPartition_C_IT it(partners);
    for (it.mark_cycle_pt(); !it.cycled_list() && to_remove == nullptr; it.forward()) {
      // The partners of a are read on the same side as partners, so the loop looks one step
      // further in the same direction.
      ColPartition *a = it.data();
      ColPartition_C_IT it1(upper ? &a->upper_partners_ : &a->lower_partners_);
      for (it1.mark_cycle_pt(); !it1.cycled_list(); it1.forward()) {
        ColPartition *b = it1.data();
        if (b == this) {
          // a lies both above and below this partition.
          to_remove = a;
          break;
        }
        // Example: this partition has A and B above it, and A has B above it. The link to B goes,
        // and the chain from this partition over A to B remains.
        if (HasPartner(partners, b)) {
          // The link to b jumps over a.
          to_remove = b;
          break;
        }
      }
    }
    done_any = to_remove != nullptr;
    if (done_any) {
      // Cuts both directions, so that to_remove does not still count this partition as its
      // partner.
      RemovePartnerLink(this, upper, to_remove);
    }
  } while (done_any && TwoOrMore(partners));
}

// Joins the first partner with others of its own column until one is left or no merge is
// acceptable. Without desperate, a merge that increases overlap is refused.
void ColPartition::RefineTextPartnersByMerge(bool upper, bool desperate,
                                             ColPartition_CLIST *partners, ColPartitionGrid *grid) {
  bool debug = RefineStepDebug(*this, "merge", upper, partners);
  while (TwoOrMore(partners)) {
    // Built anew in each round, because Absorb rewrites the partner links. It takes the merged
    // candidate out of partners, so the list shrinks and the loop ends.
    ColPartition_C_IT it(partners);
    ColPartition *part = it.data();
    // Candidates lie in the same columns as the first partner.
    ColPartition_CLIST candidates;
    ColPartition_C_IT cand_it(&candidates);
    for (it.forward(); !it.at_first(); it.forward()) {
      ColPartition *candidate = it.data();
      // The crossed comparison passes only for partitions in one and the same single column: both
      // in column 3 match, but two that both span 1 to 3 fail, as 1 differs from 3.
      if (part->first_column_ == candidate->last_column_ &&
          part->last_column_ == candidate->first_column_) {
        cand_it.add_after_then_move(candidate);
      }
    }
    int overlap_increase;
    ColPartition *candidate = grid->BestMergeCandidate(part, &candidates, debug,
                                                       PartConfirmCallback(), &overlap_increase);
    if (candidate == nullptr || (!desperate && overlap_increase > 0)) {
      break;
    }
    if (debug) {
      tprintf("Merging:hoverlap=%d, voverlap=%d, OLI=%d\n", part->HCoreOverlap(*candidate),
              part->VCoreOverlap(*candidate), overlap_increase);
    }
    // Both leave the grid before the merge: Absorb deletes candidate and changes the box of part,
    // and the grid must hold neither a dead pointer nor an entry under the old box.
    grid->RemoveBBox(candidate);
    grid->RemoveBBox(part);
    part->Absorb(candidate, WidthCallback());
    grid->InsertBBox(true, true, part);
    // Marks the partition as the product of a merge that cost extra overlap.
    if (overlap_increase > 0) {
      part->desperately_merged_ = true;
    }
  }
}

// Keeps the partner that shares the most width with this partition and unlinks the rest. The list
// must not be empty, as the first entry is read at once.
void ColPartition::RefinePartnersByOverlap(bool upper, ColPartition_CLIST *partners) {
  bool debug = RefineStepDebug(*this, "overlap", upper, partners);
  ColPartition_C_IT it(partners);
  // The first partner is the fallback if none has a positive overlap. The strict comparison below
  // also keeps the earlier of two equals.
  ColPartition *best_partner = it.data();
  int best_overlap = 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *partner = it.data();
    // Negative when the two lie apart in x. Spans of 100 to 300 and 250 to 400 give 300 - 250 =
    // 50.
    int overlap = std::min(bounding_box_.right(), partner->bounding_box_.right()) -
                  std::max(bounding_box_.left(), partner->bounding_box_.left());
    if (overlap > best_overlap) {
      best_overlap = overlap;
      best_partner = partner;
    }
  }
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *partner = it.data();
    if (partner != best_partner) {
      if (debug) {
        tprintf("Removing partner:");
        partner->Print();
      }
      partner->RemovePartner(!upper, this);
      it.extract();
    }
  }
}

// Decides whether a blob claimed by two partitions belongs to this one. Margins come first, then
// the fit to the median band, then the overlap and last the height of the band.
bool ColPartition::ThisPartitionBetter(BLOBNBOX *bblob, const ColPartition &other) {
  const TBOX &box = bblob->bounding_box();
  // A partition whose margins contain the blob wins outright.
  if (box.left() < left_margin_ || box.right() > right_margin_) {
    return false;
  }
  if (box.left() < other.left_margin_ || box.right() > other.right_margin_) {
    return true;
  }
  int top = box.top();
  int bottom = box.bottom();
  int this_overlap = std::min(top, median_top_) - std::max(bottom, median_bottom_);
  int other_overlap = std::min(top, other.median_top_) - std::max(bottom, other.median_bottom_);
  // Miss is the part of the median band that the blob leaves uncovered. For a blob from 100 to
  // 130, a band of 100 to 125 has overlap 25 and miss 0, a band of 110 to 150 has overlap 20 and
  // miss 20, so the first wins.
  int this_miss = median_top_ - median_bottom_ - this_overlap;
  int other_miss = other.median_top_ - other.median_bottom_ - other_overlap;
  if (AlignedBlob::WithinTestRegion(3, box.left(), box.bottom())) {
    tprintf("Unique on (%d,%d)->(%d,%d) overlap %d/%d, miss %d/%d, mt=%d/%d\n", box.left(),
            box.bottom(), box.right(), box.top(), this_overlap, other_overlap, this_miss,
            other_miss, median_top_, other.median_top_);
  }
  if (this_miss < other_miss) {
    return true;
  }
  if (this_miss > other_miss) {
    return false;
  }
  if (this_overlap > other_overlap) {
    return true;
  }
  if (this_overlap < other_overlap) {
    return false;
  }
  // A full tie in band top goes to this partition, so the answer then depends on which side is
  // asked.
  return median_top_ >= other.median_top_;
}

// Gives this partition and the chain of single partners below it one common type, the highest enum
// value among them.
void ColPartition::SmoothPartnerRun(int /*working_set_count*/) {
  // Single lower partners can form a cycle (two partitions with one median
  // centre that overlap in x are each other's only partner above and
  // below), so the walk stops at a partition already in the run.
  std::vector<ColPartition *> run{this};
  std::unordered_set<ColPartition *> in_run{this};
  PolyBlockType max_type = type_;
  // insert reports false for a partition already seen, which ends the walk. The step down uses
  // SingletonPartner, so a line with two partners below ends the run too.
  for (ColPartition *partner = SingletonPartner(false);
       partner != nullptr && in_run.insert(partner).second;
       partner = partner->SingletonPartner(false)) {
    run.push_back(partner);
    max_type = std::max(max_type, partner->type_);
  }
  // Types are written after the walk, when the maximum of the whole run is known.
  for (ColPartition *part : run) {
    part->type_ = max_type;
  }
}

} // namespace zorvangel
