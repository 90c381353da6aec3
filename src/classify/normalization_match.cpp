// Classify members (classify.h): the normalisation match.
// How well a blob's size and vertical position fit each character: the
// normproto reader, the match against a character's prototypes and the
// per-character penalty array.
#include "normalization_match.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include "classify.h"
#include "feature_kinds.h"
#include "prototype_records.h"
#include "serialis.h"
#include "template_builder.h"
#include "tprintf.h"

namespace zorvangel {

// Scores how far a blob's normalised position and size lie from each character's prototypes, as a
// penalty from 0 (perfect) towards 1 (worst). ReadNormProtos fills a list of prototypes per
// character and then calls Flatten, which copies the needed numbers into parallel arrays.
// ComputeNormMatch scores one character from the lists, while ComputeIntCharNormArray scores them
// all, from the arrays when the table is flat and otherwise through ComputeNormMatch. Both routes
// share CurlPenalty and must keep the same arithmetic, or the same blob would score differently
// depending on the route.
DOUBLE_VAR(classify_norm_adj_midpoint, 32.0, "Norm adjust midpoint ...");
DOUBLE_VAR(classify_norm_adj_curl, 2.0, "Norm adjust curl ...");

namespace {

constexpr int kNormLineBytes = 100;
// A character's text in normproto is at most this long.
constexpr size_t kMaxCharTextBytes = 60;

// The weight of dimension d: a spherical prototype's one weight serves
// every dimension.
float DimensionWeight(const PROTOTYPE *proto, int d) {
  return proto->style == kSpherical ? proto->weight.value : proto->weight.values[d];
}

// The penalty of a match: 1 - 1 / (1 + match^curl).
float CurlPenalty(float match, double curl) {
  float e;
  if (curl == 3.0) {
    e = match * match * match;
  } else if (curl == 2.0) {
    e = match * match;
  } else {
    e = static_cast<float>(pow(match, curl));
  }
  return 1.0f - 1.0f / (1.0f + e);
}

// The array's byte for a penalty, clipped before the cast; a value that is
// no number is the worst.
uint8_t PenaltyByte(float penalty) {
  float value = penalty * 256.0f;
  // The negated test is deliberate: a NaN fails every comparison, so it lands here, whereas "value
  // >= 255" would let it through to the cast. A penalty of 0.8 becomes 204 (204.8 cut off), and
  // 1.0 becomes 255.
  if (!(value < 255.0f)) {
    return 255;
  }
  if (value < 0.0f) {
    return 0;
  }
  return static_cast<uint8_t>(value);
}

// ComputeNormMatch for characters 0..matched-1 as array bytes, with the
// prototypes read from the flat table: the same operations in the same
// order, so the same bits.
void ComputeFlatCharNormArray(NormProtoTable &table, float y, float length, float rx, float ry,
                              double midpoint, double curl, int matched, uint8_t *char_norm_array) {
  const float unknown_match = static_cast<float>(
      (length * length * 500.0f + rx * rx * 8000.0f + ry * ry * 8000.0f) / midpoint);
  const uint8_t unknown_byte = PenaltyByte(CurlPenalty(unknown_match, curl));
  const uint8_t empty_byte = PenaltyByte(1.0f);
  // Characters from known up to matched have templates but no place in the table, and they get the
  // unknown byte.
  const int known = std::min(matched, static_cast<int>(table.class_count));
  const int32_t *start = table.entry_start.data();
  // Every entry's distance in one pass, then each character's least.
  const size_t count = static_cast<size_t>(start[known > 0 ? known : 0]);
  float *distances = table.distances.data();
  const float *mean_y = table.mean_y.data();
  const float *mean_rx = table.mean_rx.data();
  const float *mean_ry = table.mean_ry.data();
  const float *weight_y = table.weight_y.data();
  const float *weight_rx = table.weight_rx.data();
  const float *weight_ry = table.weight_ry.data();
  for (size_t e = 0; e < count; ++e) {
    float delta = y - mean_y[e];
    float distance = delta * delta * weight_y[e];
    delta = rx - mean_rx[e];
    distance += delta * delta * weight_rx[e];
    delta = ry - mean_ry[e];
    distance += delta * delta * weight_ry[e] * 0.125f;
    distances[e] = distance;
  }
  for (int i = 0; i < matched; ++i) {
    if (i == 0 || i >= known) {
      char_norm_array[i] = unknown_byte;
      continue;
    }
    int32_t first = start[i];
    int32_t last = start[i + 1];
    // No prototypes at all counts as the worst fit, matching the 1.0 that ComputeNormMatch returns
    // for an empty list.
    if (first == last) {
      char_norm_array[i] = empty_byte;
      continue;
    }
    // Should every distance be NaN, none is less than this start value, and the huge match that
    // remains still ends as byte 255.
    float best = FLT_MAX;
    for (int32_t e = first; e < last; ++e) {
      if (distances[e] < best) {
        best = distances[e];
      }
    }
    char_norm_array[i] = PenaltyByte(CurlPenalty(static_cast<float>(best / midpoint), curl));
  }
}

} // namespace

// Character c owns entries entry_start[c] up to but not including entry_start[c + 1]. Lists of 0,
// 2 and 3 prototypes give offsets 0, 0, 2, 5. The arrays are copies, so a later change to the
// lists needs another call. Dimension 1, the length, is left out because no prototype distance
// uses it.
void NormProtoTable::Flatten() {
  std::vector<float> *arrays[] = {&mean_y,    &mean_rx,   &mean_ry,  &weight_y,
                                  &weight_rx, &weight_ry, &distances};
  for (std::vector<float> *array : arrays) {
    array->clear();
  }
  entry_start.clear();
  if (class_count < 0 || class_protos.size() < static_cast<size_t>(class_count)) {
    return; // not flat: the match reads the lists
  }
  entry_start.reserve(static_cast<size_t>(class_count) + 1);
  for (int32_t c = 0; c < class_count; ++c) {
    entry_start.push_back(static_cast<int32_t>(mean_y.size()));
    for (list_rec *cell = class_protos[c]; cell != nullptr; cell = cell->next) {
      const auto *proto = static_cast<const PROTOTYPE *>(cell->node);
      mean_y.push_back(proto->mean[0]);
      mean_rx.push_back(proto->mean[2]);
      mean_ry.push_back(proto->mean[3]);
      weight_y.push_back(DimensionWeight(proto, 0));
      weight_rx.push_back(DimensionWeight(proto, 2));
      weight_ry.push_back(DimensionWeight(proto, 3));
    }
  }
  // The closing offset gives the last character an end like all the others.
  entry_start.push_back(static_cast<int32_t>(mean_y.size()));
  distances.resize(mean_y.size());
}

// The table owns its prototypes and the parameter descriptions. This also cleans up a half-read
// table when ReadNormProtos gives up early.
NormProtoTable::~NormProtoTable() {
  for (list_rec *&protos : class_protos) {
    FreeProtoList(&protos);
  }
  delete[] param_desc;
}

// Undoes only the division by 10 made in ExtractCharNormFeatures: a Length of 2560 is stored as
// 1.0 and comes back as 10.0, not as 2560.
float ActualOutlineLength(FEATURE_STRUCT *feature) {
  return feature->Params[1] * 10.0f;
}

FEATURE_SET_STRUCT *ExtractCharNormFeatures(const INT_FX_RESULT_STRUCT &fx_info) {
  auto *feature_set = new FEATURE_SET_STRUCT(1);
  auto *feature = new FEATURE_STRUCT(&CharNormDesc);
  // The order y, length, rx, ry is what the match expects. Ymean is measured from 64, so 64 gives
  // 0 and 128 gives 0.25.
  feature->Params[0] = (fx_info.Ymean - 64.0f) / 256.0f;
  feature->Params[1] = static_cast<float>(fx_info.Length) / 256.0f / 10.0f;
  feature->Params[2] = fx_info.Rx / 256.0f;
  feature->Params[3] = fx_info.Ry / 256.0f;
  AddFeature(feature_set, feature);
  return feature_set;
}

// The data is a head, then for each character a line with its text and a count, followed by that
// many prototypes. The character set must be loaded first, since it sets the table's size and
// turns texts into ids. Null means the data was refused; otherwise the caller owns the table.
NormProtoTable *Classify::ReadNormProtos(TFile *fp) {
  // Owned here until it is whole; a damaged file drops it.
  auto table = std::make_unique<NormProtoTable>();
  table->class_count = unicharset.size();
  table->class_protos.assign(table->class_count, nullptr);

  uint16_t sample_size;
  if (!ReadSampleSize(fp, &sample_size)) {
    return nullptr;
  }
  if (sample_size != kCharNormDimensions) {
    // The match reads the four "cn" dimensions of every prototype.
    tprintf("Damaged normproto: %u dimensions, not %d\n", sample_size, kCharNormDimensions);
    return nullptr;
  }
  table->param_count = sample_size;
  table->param_desc = ReadParamDesc(fp, sample_size);
  if (table->param_desc == nullptr) {
    return nullptr;
  }

  char line[kNormLineBytes];
  while (fp->FGets(line, kNormLineBytes) != nullptr) {
    std::istringstream stream(line);
    // The classic locale keeps the count's parsing independent of the program's global locale.
    stream.imbue(std::locale::classic());
    std::string text;
    long count;
    stream >> text >> count;
    // Lines without a text and a number, such as blank ones, are passed over.
    if (stream.fail() || text.size() > kMaxCharTextBytes) {
      continue;
    }
    if (count > 0 && static_cast<uint64_t>(count) > fp->Remaining()) {
      // Every prototype takes more than a byte of what is left.
      tprintf("Damaged normproto: %ld prototypes of %s, more than the data holds\n", count,
              text.c_str());
      return nullptr;
    }
    int unichar_id = unicharset.contains_unichar(text.c_str())
                         ? unicharset.unichar_to_id(text.c_str())
                         : INVALID_UNICHAR_ID;
    if (unichar_id == INVALID_UNICHAR_ID) {
      tprintf("Error: unichar %s in normproto file is not in unichar set.\n", text.c_str());
    }
    // The prototypes of an unknown character are still read, then freed, because the reader must
    // move past them to reach the next character's line.
    for (long i = 0; i < count; ++i) {
      bool damaged = false;
      PROTOTYPE *proto = ReadPrototype(fp, sample_size, &damaged);
      if (damaged) {
        return nullptr;
      }
      if (proto == nullptr) {
        continue; // dropped after ReadPrototype's message
      }
      if (unichar_id == INVALID_UNICHAR_ID) {
        FreePrototype(proto);
      } else {
        // A reference is needed because appending to an empty list changes its head.
        list_rec *&protos = table->class_protos[unichar_id];
        protos = push_last(protos, proto);
      }
    }
  }
  // Flattening has to wait until every list is complete.
  table->Flatten();
  return table.release();
}

// Afterwards ComputeNormMatch sees a class count of 0 and scores every character by the unknown
// formula.
void Classify::FreeNormProtos() {
  NormPrototypes.reset();
}

// Lower is better, and the nearest prototype decides. Any change to the arithmetic here belongs in
// ComputeFlatCharNormArray and Flatten too.
float Classify::ComputeNormMatch(int class_id, const FEATURE_STRUCT &feature, bool debug) {
  const float y = feature.Params[0];
  const float length = feature.Params[1];
  const float rx = feature.Params[2];
  const float ry = feature.Params[3];
  const double midpoint = classify_norm_adj_midpoint;
  const int class_count = NormPrototypes != nullptr ? NormPrototypes->class_count : 0;

  float match;
  if (class_id == 0 || class_id >= class_count || class_id < 0) {
    // The space, and characters the table does not know.
    match = static_cast<float>((length * length * 500.0f + rx * rx * 8000.0f + ry * ry * 8000.0f) /
                               midpoint);
  } else {
    list_rec *protos = NormPrototypes->class_protos[class_id];
    if (protos == nullptr) {
      return 1.0f;
    }
    if (debug) {
      tprintf("\nChar norm for class %s\n", unicharset.id_to_unichar(class_id));
    }
    float best = FLT_MAX;
    for (list_rec *cell = protos; cell != nullptr; cell = cell->next) {
      const auto *proto = static_cast<const PROTOTYPE *>(cell->node);
      float delta = y - proto->mean[0];
      float distance = delta * delta * DimensionWeight(proto, 0);
      if (debug) {
        tprintf("YMiddle: Proto=%g, Delta=%g, Var=%g, Dist=%g\n", proto->mean[0], delta,
                DimensionWeight(proto, 0), distance);
      }
      delta = rx - proto->mean[2];
      distance += delta * delta * DimensionWeight(proto, 2);
      if (debug) {
        tprintf("Height: Proto=%g, Delta=%g, Var=%g, Dist=%g\n", proto->mean[2], delta,
                DimensionWeight(proto, 2), distance);
      }
      delta = ry - proto->mean[3];
      distance += delta * delta * DimensionWeight(proto, 3) * 0.125f;
      if (debug) {
        tprintf("Width: Proto=%g, Delta=%g, Var=%g\n", proto->mean[3], delta,
                DimensionWeight(proto, 3));
        // Worked out for the trace only, for this one prototype; the returned penalty comes from
        // the least distance after the loop.
        double scaled = distance / midpoint;
        double sigmoid = 1.0 / (1.0 + pow(scaled, static_cast<double>(classify_norm_adj_curl)));
        tprintf("Total Dist=%g, scaled=%g, sigmoid=%g, penalty=%g\n", distance, scaled, sigmoid,
                256.0 * (1.0 - sigmoid));
      }
      if (distance < best) {
        best = distance;
      }
    }
    match = static_cast<float>(best / midpoint);
  }

  return CurlPenalty(match, classify_norm_adj_curl);
}

// Writes one byte for every character in the set, so the array must hold at least
// unicharset.size() bytes. With 112 characters and 110 template classes, ids 0 to 109 are matched
// and the last two get 255.
void Classify::ComputeIntCharNormArray(const FEATURE_STRUCT &norm_feature,
                                       uint8_t *char_norm_array) {
  const int num_classes =
      StaticTemplates != nullptr ? static_cast<int>(StaticTemplates->NumClasses) : 0;
  const int size = unicharset.size();
  const int matched = std::min(size, num_classes);
  NormProtoTable *table = NormPrototypes.get();
  if (table == nullptr || !table->IsFlat()) {
    for (int i = 0; i < matched; ++i) {
      char_norm_array[i] = PenaltyByte(ComputeNormMatch(i, norm_feature, false));
    }
  } else {
    // The settings are read once.
    const float y = norm_feature.Params[0];
    const float length = norm_feature.Params[1];
    const float rx = norm_feature.Params[2];
    const float ry = norm_feature.Params[3];
    const double midpoint = classify_norm_adj_midpoint;
    const double curl = classify_norm_adj_curl;
    ComputeFlatCharNormArray(*table, y, length, rx, ry, midpoint, curl, matched, char_norm_array);
  }
  // Characters the static templates lack fit worst.
  if (size > matched) {
    memset(char_norm_array + matched, UINT8_MAX, static_cast<size_t>(size - matched));
  }
}

// Zero is the best byte, so a cleared array penalises no character. It needs the same room as
// ComputeIntCharNormArray.
void Classify::ClearCharNormArray(uint8_t *char_norm_array) {
  memset(char_norm_array, 0, sizeof(*char_norm_array) * unicharset.size());
}

// IntFeatures must have room for NumFeatures entries. The parameters here are y, direction, x, not
// the order of the character norm feature above.
void Classify::ComputeIntFeatures(FEATURE_SET_STRUCT *Features, INT_FEATURE_STRUCT *IntFeatures) {
  for (int f = 0; f < Features->NumFeatures; ++f) {
    const FEATURE_STRUCT *feature = Features->Features[f];
    INT_FEATURE_STRUCT &int_feature = IntFeatures[f];
    float y = feature->Params[0];
    float direction = feature->Params[1];
    float x = feature->Params[2];
    int_feature.X = Bucket8For(x, 0.5f, 256);
    // The offset given for y depends on the normalisation method, while x uses 0.5 under every
    // method.
    int_feature.Y =
        classify_norm_method != 0 ? Bucket8For(y, 0.5f, 256) : Bucket8For(y, 0.25f, 256);
    int_feature.Theta = CircBucketFor(direction, 0.0f, 256);
    int_feature.CP_misses = 0;
  }
}

} // namespace zorvangel
