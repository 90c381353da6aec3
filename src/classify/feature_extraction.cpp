// Classify members (classify.h): integer feature extraction.
// Integer feature extraction. Features follow the true edge rather than the
// pixel staircase: along a chain-code outline, runs of sub-pixel edge points
// a feature length long are fitted with a line, and the line's stretch
// between the group ends becomes features.
#include "feature_extraction.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "blobs.h"
#include "classify.h"
#include "coutln.h"
#include "helpers.h"
#include "linlsq.h"
#include "normalis.h"
#include "training_sample.h"

namespace zorvangel {

namespace {

// A full turn is 256 steps, so a direction fits in a uint8_t and wraps with it.
constexpr int kDirections = 256;

// Unit vectors by direction, all zero until InitIntegerFX has run. GatherPoints reads them through
// FeatureDirection, so that call has to come before any extraction from outlines.
float cos_table[kDirections];
float sin_table[kDirections];

// The remainder of a negative number is negative in C++, so a turn is added back: -3 becomes 253,
// and 300 becomes 44.
int DirectionModulo(int value) {
  int result = value % kDirections;
  return result < 0 ? result + kDirections : result;
}

// The fitted direction of a stretch of points. With gradient directions the
// mean of whichever of the direction pair varies less (the pair dodges the
// wrap at 0/256); otherwise the least-squares line, turned to follow r.
FCOORD MeanDirectionVector(const LLSQ &points, const LLSQ &dirs, const FCOORD &start_pt,
                           const FCOORD &end_pt) {
  FCOORD fit_vector;
  if (IntCastRounded(dirs.count()) >= 1) {
    FCOORD mean_pt = dirs.mean_point();
    double mean_dir;
    // The y values are the same directions shifted by half a turn. Directions 254 and 2 average to
    // a wrong 128 with a large variance, but shifted they are 126 and 130, whose mean of 128 plus
    // 128 wraps to the correct 0.
    if (dirs.x_variance() <= dirs.y_variance()) {
      mean_dir = mean_pt.x();
    } else {
      mean_dir = mean_pt.y() + 128;
    }
    fit_vector.from_direction(static_cast<uint8_t>(DirectionModulo(IntCastRounded(mean_dir))));
  } else {
    // A fitted line has no sense of direction, so both it and its perpendicular are turned to
    // point along the stretch from start_pt to end_pt. The perpendicular replaces the fit when it
    // agrees better with that stretch.
    fit_vector = points.vector_fit();
    FCOORD reference = end_pt - start_pt;
    FCOORD perpendicular = !fit_vector;
    if (fit_vector % reference < 0) {
      fit_vector = -fit_vector;
    }
    if (perpendicular % reference < 0) {
      perpendicular = -perpendicular;
    }
    if (perpendicular % reference > fit_vector % reference) {
      fit_vector = perpendicular;
    }
  }
  return fit_vector;
}

// Gathers the edge points from index start_index up to at most end_index
// until they span more than a feature length; returns the index that
// stopped the group (end_index + 1 when the run was used up). pos moves
// along the outline; pos_normed ends at the last point examined.
int GatherPoints(const C_OUTLINE *outline, double feature_length, const DENORM &denorm,
                 const DENORM *root_denorm, int start_index, int end_index, ICOORD *pos,
                 FCOORD *pos_normed, LLSQ *points, LLSQ *dirs) {
  int step_length = outline->pathlength();
  points->clear();
  dirs->clear();
  int num_points = 0;
  FCOORD first_pt;
  for (int index = start_index; index <= end_index; ++index) {
    // The index may run past the end of the path when a run crosses the outline's starting step,
    // so it is wrapped for each lookup.
    int step_index = index % step_length;
    ICOORD step_vec = outline->step(step_index);
    int edge_weight = outline->edge_strength_at_index(step_index);
    // Steps without edge strength add no point, but pos still advances over them, so it stays in
    // step with index.
    if (edge_weight != 0) {
      FCOORD f_pos = outline->sub_pixel_pos_at_index(*pos, step_index);
      FCOORD pos_norm;
      denorm.NormTransform(root_denorm, f_pos, &pos_norm);
      *pos_normed = pos_norm;
      if (num_points == 0) {
        first_pt = pos_norm;
      } else if ((pos_norm - first_pt).length() > feature_length) {
        // Returns before the point is added and before pos moves on. The next call can therefore
        // start at this index with the same pos, and the point, already in pos_normed, both ends
        // this group and opens the next.
        return index;
      }
      points->add(pos_norm.x(), pos_norm.y(), edge_weight);
      int direction = outline->direction_at_index(step_index);
      if (direction >= 0) {
        // A direction cannot be normalised by itself when the transform scales x and y
        // differently. A second point one unit along it is transformed as well, and the direction
        // is taken between the two results.
        FCOORD tip = f_pos + FeatureDirection(static_cast<uint8_t>(direction));
        FCOORD tip_norm;
        denorm.NormTransform(root_denorm, tip, &tip_norm);
        int normed_dir = (tip_norm - pos_norm).to_direction();
        // Each direction is stored twice, the second time half a turn on, so that
        // MeanDirectionVector can choose the copy that does not straddle the wrap.
        dirs->add(normed_dir, DirectionModulo(normed_dir + 128));
      }
      ++num_points;
    }
    *pos += step_vec;
  }
  return end_index + 1;
}

// The features of one run of polygon points, from startpt to lastpt.
void ExtractFeaturesFromRun(const EDGEPT *startpt, const EDGEPT *lastpt, const DENORM &denorm,
                            double feature_length, bool force_poly,
                            std::vector<INT_FEATURE_STRUCT> *features) {
  const EDGEPT *endpt = lastpt->next;
  const C_OUTLINE *outline = startpt->source_outline;
  // Without a usable outline, or when the polygon is asked for, each polygon segment makes its own
  // features. The loop tests at the end because startpt equals endpt when the run is the whole
  // closed outline.
  if (outline == nullptr || force_poly || outline->pathlength() <= 0) {
    const EDGEPT *pt = startpt;
    do {
      FCOORD start_pos(pt->pos.x, pt->pos.y);
      FCOORD end_pos(pt->next->pos.x, pt->next->pos.y);
      denorm.LocalNormTransform(start_pos, &start_pos);
      denorm.LocalNormTransform(end_pos, &end_pos);
      ComputeFeatures(start_pos, end_pos, feature_length, features);
    } while ((pt = pt->next) != endpt);
    return;
  }
  int step_length = outline->pathlength();
  int start_index = startpt->start_step;
  int end_index = lastpt->start_step + lastpt->step_count;
  // The run crosses the outline's starting step, or covers all of it. On a path of 100 steps, a
  // run from step 90 to step 15 gets the end index 115, and the lookups wrap it back.
  if (end_index <= start_index) {
    end_index += step_length;
  }
  const DENORM *root_denorm = denorm.RootDenorm();
  ICOORD pos = outline->position_at_index(start_index % step_length);
  FCOORD prev_normed_pos = outline->sub_pixel_pos_at_index(pos, start_index % step_length);
  denorm.NormTransform(root_denorm, prev_normed_pos, &prev_normed_pos);
  LLSQ prev_points;
  LLSQ points;
  LLSQ dirs;
  FCOORD normed_pos;
  int index = GatherPoints(outline, feature_length, denorm, root_denorm, start_index, end_index,
                           &pos, &normed_pos, &points, &dirs);
  int total_features = 0;
  // Each pass holds three neighbouring groups: prev_points, points and the newly gathered
  // next_points. The line is fitted to all three, which smooths it, while features are made only
  // for the stretch from prev_normed_pos to normed_pos. When the first group already uses up the
  // run, the loop is not entered and the run gives no features.
  while (index <= end_index) {
    FCOORD next_normed_pos;
    LLSQ next_points;
    LLSQ next_dirs;
    int next_index = GatherPoints(outline, feature_length, denorm, root_denorm, index, end_index,
                                  &pos, &next_normed_pos, &next_points, &next_dirs);
    LLSQ sum_points(prev_points);
    sum_points.add(points);
    sum_points.add(next_points);
    LLSQ sum_dirs(dirs);
    sum_dirs.add(next_dirs);
    bool made_features = false;
    if (IntCastRounded(sum_points.count()) > 0) {
      FCOORD fit_pt = sum_points.mean_point();
      FCOORD fit_vector = MeanDirectionVector(sum_points, sum_dirs, prev_normed_pos, normed_pos);
      // The ends of the stretch are moved to the nearest points of the fitted line, so the
      // features follow the fit instead of single edge points.
      FCOORD start_pos = prev_normed_pos.nearest_pt_on_line(fit_pt, fit_vector);
      FCOORD end_pos = normed_pos.nearest_pt_on_line(fit_pt, fit_vector);
      // The run's ends are pinned to the polygon so that neighbouring runs
      // meet.
      if (total_features == 0 && startpt != endpt) {
        FCOORD poly_pos(startpt->pos.x, startpt->pos.y);
        denorm.LocalNormTransform(poly_pos, &start_pos);
      }
      // The group just gathered was the last one, so this stretch closes the run. A run with
      // startpt equal to endpt is a closed loop without neighbours and is not pinned.
      if (next_index > end_index && startpt != endpt) {
        FCOORD poly_pos(endpt->pos.x, endpt->pos.y);
        denorm.LocalNormTransform(poly_pos, &end_pos);
      }
      int num_added = ComputeFeatures(start_pos, end_pos, feature_length, features);
      // The window slides only when features were made. Otherwise prev_normed_pos stays, the next
      // group is merged into points below, and the following pass tries a longer stretch from the
      // same start.
      if (num_added > 0) {
        prev_points = points;
        points = next_points;
        dirs = next_dirs;
        prev_normed_pos = normed_pos;
        total_features += num_added;
        made_features = true;
      }
      normed_pos = next_normed_pos;
    }
    if (!made_features) {
      // Too short yet: the stretch grows until it is long enough.
      points.add(next_points);
      dirs.add(next_dirs);
    }
    index = next_index;
  }
}

// Room for about the features a blob of the summary's outline length and
// spread makes, so that the vectors seldom grow feature by feature. Only an
// empty vector is given room: one that gathers many blobs keeps its own
// doubling.
void ReserveFeatures(const INT_FX_RESULT_STRUCT &fx_info, std::vector<INT_FEATURE_STRUCT> *bl,
                     std::vector<INT_FEATURE_STRUCT> *cn) {
  // The cap bounds the memory asked for on behalf of a very long outline. It is applied while the
  // guess is still a double, so the conversion to size_t cannot overflow.
  constexpr size_t kMostReserved = 4096;
  const double length = std::max(0, fx_info.Length);
  // Baseline space keeps the outline's length; the character space scales
  // the smaller spread to 51.2.
  const double spread = std::max<int>(1, std::min(fx_info.Rx, fx_info.Ry));
  const auto bl_guess = static_cast<size_t>(
      std::min<double>(kMostReserved, length / kStandardFeatureLength * 1.25 + 8));
  const auto cn_guess = static_cast<size_t>(
      std::min<double>(kMostReserved, length * 51.2 / spread / kStandardFeatureLength * 1.25 + 8));
  if (bl->empty()) {
    bl->reserve(bl_guess);
  }
  if (cn->empty()) {
    cn->reserve(cn_guess);
  }
}

} // namespace

// Fills the direction tables once; the lock makes concurrent callers wait until they are complete.
// Readers take no lock, so a call must have returned before the tables are used. Direction 0
// points along negative x, 64 along negative y and 128 along positive x.
void InitIntegerFX() {
  static std::mutex atan_table_mutex;
  static bool atan_table_init = false;
  std::lock_guard<std::mutex> guard(atan_table_mutex);
  if (!atan_table_init) {
    cos_table[0] = -1.0f;
    sin_table[0] = 1.2246469e-16f;
    for (int i = 1; i < kDirections; ++i) {
      float angle = static_cast<float>(i * 2.0 * M_PI / kDirections + M_PI);
      cos_table[i] = std::cos(angle);
      sin_table[i] = std::sin(angle);
    }
    atan_table_init = true;
  }
}

FCOORD FeatureDirection(uint8_t theta) {
  return FCOORD(cos_table[theta], sin_table[theta]);
}

// Divides the stretch into equal parts and puts a feature at the middle of each, all with the
// stretch's direction. A stretch of 2.6 feature lengths rounds to 3 features, at 1/6, 1/2 and 5/6
// of the way. A stretch well under half a feature length gives none, which the caller in
// ExtractFeaturesFromRun takes as a sign to extend it.
int ComputeFeatures(const FCOORD &start_pt, const FCOORD &end_pt, double feature_length,
                    std::vector<INT_FEATURE_STRUCT> *features) {
  FCOORD feature_vector = end_pt - start_pt;
  if (feature_vector.x() == 0.0f && feature_vector.y() == 0.0f) {
    return 0;
  }
  uint8_t theta = feature_vector.to_direction();
  int num_features = IntCastRounded(feature_vector.length() / feature_length);
  if (num_features <= 0) {
    return 0;
  }
  for (int f = 0; f < num_features; ++f) {
    double lambda = (f + 0.5) / num_features;
    FCOORD feature_pt(static_cast<float>(start_pt.x() + feature_vector.x() * lambda),
                      static_cast<float>(start_pt.y() + feature_vector.y() * lambda));
    features->push_back(INT_FEATURE_STRUCT(feature_pt, theta));
  }
  return num_features;
}

void Classify::SetupBLCNDenorms(const TBLOB &blob, bool nonlinear_norm, DENORM *bl_denorm,
                                DENORM *cn_denorm, INT_FX_RESULT_STRUCT *fx_info) {
  FCOORD center;
  FCOORD second_moments;
  int length = blob.ComputeMoments(&center, &second_moments);
  if (fx_info != nullptr) {
    fx_info->Length = length;
    fx_info->Xmean = static_cast<int16_t>(IntCastRounded(center.x()));
    fx_info->Ymean = static_cast<int16_t>(IntCastRounded(center.y()));
    // Crossed on purpose: Rx is the spread along y.
    fx_info->Rx = static_cast<int16_t>(IntCastRounded(second_moments.y()));
    fx_info->Ry = static_cast<int16_t>(IntCastRounded(second_moments.x()));
  }
  // Baseline space keeps the blob's scale and only shifts it, so that the centre's x lands on 128.
  bl_denorm->SetupNormalization(nullptr, nullptr, &blob.denorm(), center.x(), 128.0f, 1.0f, 1.0f,
                                128.0f, 128.0f);
  // The non-linear form maps the padded box to a square of 255 by 255 using the edge coordinates.
  // The linear form puts the centre at (128, 128) and scales each axis by its own spread: a second
  // moment of 25.6 along x gives a factor of 2.
  if (nonlinear_norm) {
    std::vector<std::vector<int>> x_coords;
    std::vector<std::vector<int>> y_coords;
    TBOX box;
    blob.GetPreciseBoundingBox(&box);
    box.pad(1, 1);
    blob.GetEdgeCoords(box, x_coords, y_coords);
    cn_denorm->SetupNonLinear(&blob.denorm(), box, UINT8_MAX, UINT8_MAX, 0.0f, 0.0f, x_coords,
                              y_coords);
  } else {
    cn_denorm->SetupNormalization(nullptr, nullptr, &blob.denorm(), center.x(), center.y(),
                                  51.2f / second_moments.x(), 51.2f / second_moments.y(), 128.0f,
                                  128.0f);
  }
}

void Classify::ExtractFeatures(const TBLOB &blob, bool nonlinear_norm,
                               std::vector<INT_FEATURE_STRUCT> *bl_features,
                               std::vector<INT_FEATURE_STRUCT> *cn_features,
                               INT_FX_RESULT_STRUCT *results, std::vector<int> *outline_cn_counts) {
  DENORM bl_denorm;
  DENORM cn_denorm;
  // This has to come first: it fills the Length, Rx and Ry that ReserveFeatures reads. Although
  // SetupBLCNDenorms accepts a null fx_info, results must not be null here.
  SetupBLCNDenorms(blob, nonlinear_norm, &bl_denorm, &cn_denorm, results);
  ReserveFeatures(*results, bl_features, cn_features);
  if (outline_cn_counts != nullptr) {
    outline_cn_counts->clear();
  }
  for (const ZORVLINE *outline = blob.outlines; outline != nullptr; outline = outline->next) {
    EDGEPT *loop_pt = outline->FindBestStartPt();
    if (loop_pt == nullptr) {
      continue;
    }
    const EDGEPT *pt = loop_pt;
    do {
      if (!pt->IsHidden()) {
        const EDGEPT *last_pt = pt;
        // Extends the run to the last visible point with the same source outline, stopping at the
        // latest on returning to loop_pt. The loop overshoots by one point, hence the step back to
        // prev.
        do {
          last_pt = last_pt->next;
        } while (last_pt != loop_pt && !last_pt->IsHidden() &&
                 last_pt->source_outline == pt->source_outline);
        last_pt = last_pt->prev;
        // Baseline features are always taken from the polygon, whereas character-space features
        // follow the source outline where there is one.
        ExtractFeaturesFromRun(pt, last_pt, bl_denorm, kStandardFeatureLength, true, bl_features);
        ExtractFeaturesFromRun(pt, last_pt, cn_denorm, kStandardFeatureLength, false, cn_features);
        pt = last_pt;
      }
      pt = pt->next;
    } while (pt != loop_pt);
    if (outline_cn_counts != nullptr) {
      // The counts are running totals: outlines giving 12 and 8 features store 12 and 20 when the
      // vector started empty. An outline without a start point was skipped above and has no entry.
      outline_cn_counts->push_back(static_cast<int>(cn_features->size()));
    }
  }
  // The counts are 16-bit; a blob with more features keeps the most they hold.
  results->NumBL = static_cast<int16_t>(std::min<size_t>(bl_features->size(), INT16_MAX));
  results->NumCN = static_cast<int16_t>(std::min<size_t>(cn_features->size(), INT16_MAX));
  TBOX box = blob.bounding_box();
  results->YBottom = static_cast<uint8_t>(box.bottom() & 0xff);
  results->YTop = static_cast<uint8_t>(box.top() & 0xff);
  results->Width = box.width();
}

TrainingSample *BlobToTrainingSample(const TBLOB &blob, bool nonlinear_norm,
                                     INT_FX_RESULT_STRUCT *fx_info,
                                     std::vector<INT_FEATURE_STRUCT> *bl_features) {
  std::vector<INT_FEATURE_STRUCT> cn_features;
  Classify::ExtractFeatures(blob, nonlinear_norm, bl_features, &cn_features, fx_info, nullptr);
  // No sample can be made without character-space features. By this point fx_info and bl_features
  // have been filled even though the result is null.
  if (fx_info->NumCN <= 0) {
    return nullptr;
  }
  TBOX box = blob.bounding_box();
  TrainingSample *sample =
      TrainingSample::CopyFromFeatures(*fx_info, box, cn_features.data(), fx_info->NumCN);
  // The box is in the blob's normalised space. Two opposite corners are enough to carry it back to
  // the original image: the left and top come from one, the right and bottom from the other.
  TPOINT top_left(box.left(), box.top());
  TPOINT bottom_right(box.right(), box.bottom());
  TPOINT original_top_left;
  TPOINT original_bottom_right;
  blob.denorm().DenormTransform(nullptr, top_left, &original_top_left);
  blob.denorm().DenormTransform(nullptr, bottom_right, &original_bottom_right);
  sample->set_bounding_box(TBOX(original_top_left.x, original_bottom_right.y,
                                original_bottom_right.x, original_top_left.y));
  return sample;
}

} // namespace zorvangel
