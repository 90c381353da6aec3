// Prototypes (statistical summaries of clusters of feature samples), the
// cluster tree nodes they point back to, and their plain-text format.
#ifndef ZORVANGEL_CLASSIFY_PROTOTYPE_RECORDS_H_
#define ZORVANGEL_CLASSIFY_PROTOTYPE_RECORDS_H_

#include <cstdint>
#include <cstdio>
#include <vector>

#include "feature_sets.h"
#include "oldlist.h"

namespace zorvangel {

class TFile;

enum PrototypeStyle { kSpherical = 0, kElliptical = 1, kMixed = 2, kAutomatic = 3 };

// The value 3 only counts the kinds; it is never valid in a record.
enum DISTRIBUTION { kNormal = 0, kUniform = 1, kRandom = 2, kDistributionCount = 3 };

// A node of the clusterer's tree: a sample has no subclusters, every inner
// node joins two.
struct CLUSTER {
  CLUSTER() : clustered(false), prototype(false), sample_count(0) {}
  // Destroys the whole subtree.
  ~CLUSTER();
  CLUSTER(const CLUSTER &) = delete;
  CLUSTER &operator=(const CLUSTER &) = delete;

  bool clustered : 1;         // already merged into a larger cluster
  bool prototype : 1;         // a prototype was made from it
  uint32_t sample_count : 30; // samples below it, 1 for a sample
  CLUSTER *left = nullptr;    // owned subclusters, null for a sample
  CLUSTER *right = nullptr;
  int32_t char_id = -1; // -1 for a merged cluster
  std::vector<float> mean;
};

// One float for a spherical prototype, an owned array of one per dimension
// for the other styles.
union PrototypeSpread {
  float value;
  float *values;
};

struct PROTOTYPE {
  PROTOTYPE() : significant(false), merged(false), style(kSpherical), sample_count(0) {
    variance.values = nullptr;
    magnitude.values = nullptr;
    weight.values = nullptr;
  }

  bool significant : 1;
  bool merged : 1;
  unsigned style : 2; // a PrototypeStyle
  unsigned sample_count : 28;
  CLUSTER *cluster = nullptr;              // null for prototypes read from text
  std::vector<DISTRIBUTION> distributions; // mixed prototypes only
  std::vector<float> mean;
  float total_magnitude = 0.0f;
  float log_magnitude = 0.0f;
  PrototypeSpread variance;
  PrototypeSpread magnitude;
  PrototypeSpread weight;
};

// Readers of the text format. Each fails with a message (false, or null)
// on damaged text instead of stopping the program.
//
// The number of dimensions, 0..65535, into *sample_size.
bool ReadSampleSize(TFile *fp, uint16_t *sample_size);
// A new array of n dimension descriptions (the caller frees it with
// delete[]); null after a message on a missing or malformed line.
PARAM_DESC *ReadParamDesc(TFile *fp, uint16_t n);
// A new prototype, or null after a message. *damaged (when given) is set
// when the record breaks the format (a negative sample count), which the
// caller should treat as a failed load rather than skip.
PROTOTYPE *ReadPrototype(TFile *fp, uint16_t n, bool *damaged = nullptr);
// Parses up to n floats of one line into buffer; false after a message when
// the line is missing or holds fewer values.
bool ReadNFloats(TFile *fp, uint16_t n, float *buffer);

void WriteParamDesc(FILE *file, uint16_t n, const PARAM_DESC *param_desc);
void WritePrototype(FILE *file, uint16_t n, PROTOTYPE *proto);

// Frees one prototype (a PROTOTYPE *), clearing its cluster's flag first.
void FreePrototype(void *arg);
void FreeProtoList(list_rec **proto_list);

// Walks the samples of a cluster from left to right; *search_state starts
// as a stack holding the cluster. Null when every sample has been seen.
CLUSTER *NextSample(list_rec **search_state);

float Mean(PROTOTYPE *proto, uint16_t dimension);
float StandardDeviation(PROTOTYPE *proto, uint16_t dimension);

// Fills the derived values of a spherical or elliptical prototype from its
// variances.
void ComputePrototypeDensities(PROTOTYPE *proto, uint16_t n);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_PROTOTYPE_RECORDS_H_
