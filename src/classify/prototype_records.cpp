// Prototype records: release, the walk over a cluster's samples, accessors
// and the plain-text format.
#include "prototype_records.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include "errcode.h"
#include "helpers.h"
#include "serialis.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Line buffers of the readers: sample size, dimension and header lines,
// number lines.
constexpr int kSizeLineBytes = 100;
constexpr int kRecordLineBytes = 320;
constexpr int kNumberLineBytes = 1024;
constexpr int kMaxSampleSize = 65535;
// A header's words are read at most this long.
constexpr size_t kMaxWordBytes = 79;
// Matches the 28-bit sample_count field of PROTOTYPE; the two must change together.
constexpr unsigned kSampleCountMask = (1u << 28) - 1;

// A line parser that reads numbers the same way in every locale.
class LineReader {
 public:
  // The stream keeps its own copy of the line. Once one read fails the later ones fail too, so
  // callers can chain reads and test them in order.
  explicit LineReader(const char *line) : stream_(line) { stream_.imbue(std::locale::classic()); }
  bool Word(std::string *word) {
    stream_ >> *word;
    if (stream_.fail()) {
      return false;
    }
    // A successful read yields at least one character, so callers may look at the first letter of
    // a word without a length check.
    if (word->size() > kMaxWordBytes) {
      word->resize(kMaxWordBytes);
    }
    return true;
  }
  bool Float(float *value) {
    stream_ >> *value;
    return !stream_.fail();
  }
  bool Int(long *value) {
    stream_ >> *value;
    return !stream_.fail();
  }

 private:
  std::istringstream stream_;
};

// Drops the line end so that messages print the line alone.
std::string LineText(const char *line) {
  std::string text(line);
  // Handles both "\n" and "\r\n" endings.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

// Collects output in memory with the classic locale, so that the decimal sign is a point whatever
// the program's locale, as LineReader expects when the text is read back.
class ClassicText {
 public:
  ClassicText() { text_.imbue(std::locale::classic()); }
  ClassicText &Fixed(float value, int width) {
    // The width holds for the next value only and is therefore set on each call. It is a minimum:
    // 0.25 at width 10 gets two leading spaces, while longer numbers are written whole.
    text_ << std::fixed << std::setprecision(6) << std::setw(width) << value;
    return *this;
  }
  ClassicText &Text(const char *value) {
    text_ << value;
    return *this;
  }
  ClassicText &Right(const char *value, int width) {
    text_ << std::setw(width) << value;
    return *this;
  }
  ClassicText &Unsigned(unsigned value, int width) {
    text_ << std::setw(width) << value;
    return *this;
  }
  void WriteTo(FILE *file) const {
    std::string text = text_.str();
    fwrite(text.data(), 1, text.size(), file);
  }

 private:
  std::ostringstream text_;
};

// ReadPrototype tells styles apart by the first letter of these words, so a changed word must keep
// its letter.
const char *StyleWord(unsigned style) {
  switch (style) {
    case kSpherical:
      return "spherical";
    case kElliptical:
      return "elliptical";
    case kMixed:
      return "mixed";
    default:
      return "automatic";
  }
}

// Only the three real kinds have a word; the counting value stops at the assertion.
const char *DistributionWord(DISTRIBUTION distribution) {
  switch (distribution) {
    case kNormal:
      return "normal";
    case kUniform:
      return "uniform";
    case kRandom:
      return "random";
    default:
      ASSERT_HOST(!"Distribution count not allowed!");
      return "";
  }
}

} // namespace

CLUSTER::~CLUSTER() {
  // A cluster tree can be as deep as its sample count (each sample joining
  // the one growing cluster), too deep for recursive destruction.
  DeleteTreeWithoutRecursion(left, &CLUSTER::left, &CLUSTER::right);
  DeleteTreeWithoutRecursion(right, &CLUSTER::left, &CLUSTER::right);
}

void ComputePrototypeDensities(PROTOTYPE *proto, uint16_t n) {
  const double two_pi = 2.0 * M_PI;
  if (proto->style == kSpherical) {
    float v = proto->variance.value;
    proto->magnitude.value = static_cast<float>(1.0 / sqrt(two_pi * v));
    // All dimensions share one variance, so the product over them is a power.
    proto->total_magnitude = powf(proto->magnitude.value, static_cast<float>(n));
    proto->log_magnitude = logf(proto->total_magnitude);
    proto->weight.value = 1.0f / v;
    return;
  }
  proto->total_magnitude = 1.0f;
  for (int i = 0; i < n; ++i) {
    float v = proto->variance.values[i];
    proto->magnitude.values[i] = static_cast<float>(1.0 / sqrt(two_pi * v));
    proto->weight.values[i] = 1.0f / v;
    proto->total_magnitude *= proto->magnitude.values[i];
  }
  proto->log_magnitude = logf(proto->total_magnitude);
}

bool ReadSampleSize(TFile *fp, uint16_t *sample_size) {
  char line[kSizeLineBytes];
  if (fp->FGets(line, kSizeLineBytes) == nullptr) {
    tprintf("Missing sample size in prototype text\n");
    return false;
  }
  LineReader reader(line);
  long size;
  if (!reader.Int(&size)) {
    tprintf("Bad sample size in prototype text: %s\n", LineText(line).c_str());
    return false;
  }
  // The range check comes before the narrowing to 16 bits, which would otherwise wrap: 65536 would
  // turn into 0. Zero itself is accepted.
  if (size < 0 || size > kMaxSampleSize) {
    tprintf("Sample size %ld in prototype text is outside 0..%d\n", size, kMaxSampleSize);
    return false;
  }
  *sample_size = static_cast<uint16_t>(size);
  return true;
}

PARAM_DESC *ReadParamDesc(TFile *fp, uint16_t n) {
  // The smart pointer frees the array on the early returns; release() hands it to the caller once
  // every line has been read.
  std::unique_ptr<PARAM_DESC[]> param_desc(new PARAM_DESC[n]);
  for (int i = 0; i < n; ++i) {
    char line[kRecordLineBytes];
    if (fp->FGets(line, kRecordLineBytes) == nullptr) {
      tprintf("Missing dimension %d of %d in prototype text\n", i, n);
      return nullptr;
    }
    LineReader reader(line);
    std::string kind;
    std::string relevance;
    PARAM_DESC &desc = param_desc[i];
    if (!reader.Word(&kind) || !reader.Word(&relevance) || !reader.Float(&desc.Min) ||
        !reader.Float(&desc.Max)) {
      tprintf("Bad dimension line in prototype text: %s\n", LineText(line).c_str());
      return nullptr;
    }
    // Only first letters count: a kind not starting with c is linear, and a relevance not starting
    // with e is non-essential.
    desc.Circular = kind[0] == 'c';
    desc.NonEssential = relevance[0] != 'e';
    // The derived values are computed here because the text holds only the limits. Min -0.25 and
    // Max 0.75 give Range 1, HalfRange 0.5 and MidRange 0.25.
    desc.Range = desc.Max - desc.Min;
    desc.HalfRange = desc.Range / 2;
    desc.MidRange = (desc.Max + desc.Min) / 2;
  }
  return param_desc.release();
}

// One line is consumed even when n is 0. A missing line leaves buffer untouched, whereas a short
// line keeps the values read and zeroes the rest, so buffer should be initialised beforehand.
// Values beyond n are ignored.
bool ReadNFloats(TFile *fp, uint16_t n, float *buffer) {
  char line[kNumberLineBytes];
  if (fp->FGets(line, kNumberLineBytes) == nullptr) {
    tprintf("Hit EOF in ReadNFloats!\n");
    return false;
  }
  LineReader reader(line);
  for (int i = 0; i < n; ++i) {
    if (!reader.Float(&buffer[i])) {
      tprintf("Read of %u floats failed!\n", static_cast<unsigned>(n));
      // The value the failed read left behind is not a value of the line.
      for (int j = i; j < n; ++j) {
        buffer[j] = 0.0f;
      }
      return false;
    }
  }
  return true;
}

// Reads a header line, a line of means and a line of variances, then fills in the derived values.
// A null result alone does not tell the caller whether to give up: *damaged does, and it is
// cleared first so that an old value cannot leak through.
PROTOTYPE *ReadPrototype(TFile *fp, uint16_t n, bool *damaged) {
  if (damaged != nullptr) {
    *damaged = false;
  }
  char line[kRecordLineBytes];
  if (fp->FGets(line, kRecordLineBytes) == nullptr) {
    tprintf("Invalid prototype: %s\n", "");
    return nullptr;
  }
  LineReader reader(line);
  std::string significance;
  std::string style_word;
  long sample_count;
  if (!reader.Word(&significance) || !reader.Word(&style_word) || !reader.Int(&sample_count)) {
    tprintf("Invalid prototype: %s\n", LineText(line).c_str());
    return nullptr;
  }
  if (sample_count < 0) {
    // A broken record, not a record to skip: the caller fails its load.
    tprintf("Invalid prototype sample count %ld: %s\n", sample_count, LineText(line).c_str());
    if (damaged != nullptr) {
      *damaged = true;
    }
    return nullptr;
  }
  auto *proto = new PROTOTYPE;
  proto->significant = significance[0] == 's';
  switch (style_word[0]) {
    case 's':
      proto->style = kSpherical;
      break;
    case 'e':
      proto->style = kElliptical;
      break;
    case 'a':
      proto->style = kAutomatic;
      break;
    default:
      tprintf("Invalid prototype style specification:%s\n", style_word.c_str());
      proto->style = kElliptical;
      break;
  }
  // Keeps the low 28 bits, which is what the field can hold.
  proto->sample_count = static_cast<unsigned>(sample_count) & kSampleCountMask;
  // Sizes the vector before its storage is written to, and supplies the zeros that remain if the
  // line is missing.
  proto->mean.assign(n, 0.0f);
  ReadNFloats(fp, n, proto->mean.data());
  switch (proto->style) {
    case kSpherical:
      // The constructor set the pointer member of the union, so the float has to be written before
      // it can be used.
      proto->variance.value = 0.0f;
      ReadNFloats(fp, 1, &proto->variance.value);
      ComputePrototypeDensities(proto, n);
      break;
    case kElliptical:
      // The style is already elliptical here, which is what makes FreePrototype release these
      // arrays. The last two are filled by ComputePrototypeDensities.
      proto->variance.values = new float[n]();
      proto->magnitude.values = new float[n]();
      proto->weight.values = new float[n]();
      ReadNFloats(fp, n, proto->variance.values);
      ComputePrototypeDensities(proto, n);
      break;
    default:
      tprintf("Invalid prototype style\n");
      // An automatic prototype ends here. Its spread pointers are still null from the constructor,
      // so deleting them does nothing.
      FreePrototype(proto);
      return nullptr;
  }
  return proto;
}

// Writes one line per dimension in the word order ReadParamDesc reads. The words are padded to
// equal width so that the numbers line up.
void WriteParamDesc(FILE *file, uint16_t n, const PARAM_DESC *param_desc) {
  for (int i = 0; i < n; ++i) {
    ClassicText text;
    text.Text(param_desc[i].Circular ? "circular " : "linear   ");
    text.Text(param_desc[i].NonEssential ? "non-essential " : "essential     ");
    text.Fixed(param_desc[i].Min, 10).Text(" ").Fixed(param_desc[i].Max, 10).Text("\n");
    text.WriteTo(file);
  }
}

// The whole record is built in memory and written at once. The mean, and for styles other than
// spherical the arrays, must hold at least n entries.
void WritePrototype(FILE *file, uint16_t n, PROTOTYPE *proto) {
  ClassicText text;
  text.Text(proto->significant ? "significant   " : "insignificant ");
  text.Text(StyleWord(proto->style)).Unsigned(proto->sample_count, 6).Text("\n\t");
  for (int i = 0; i < n; ++i) {
    text.Text(" ").Fixed(proto->mean[i], 9);
  }
  text.Text("\n\t");
  switch (proto->style) {
    case kSpherical:
      text.Text(" ").Fixed(proto->variance.value, 9).Text("\n");
      break;
    case kElliptical:
      for (int i = 0; i < n; ++i) {
        text.Text(" ").Fixed(proto->variance.values[i], 9);
      }
      text.Text("\n");
      break;
    case kMixed:
      for (int i = 0; i < n; ++i) {
        text.Text(" ").Right(DistributionWord(proto->distributions[i]), 9);
      }
      text.Text("\n\t");
      for (int i = 0; i < n; ++i) {
        text.Text(" ").Fixed(proto->variance.values[i], 9);
      }
      text.Text("\n");
      break;
    default:
      break;
  }
  text.WriteTo(file);
}

// Takes a void pointer so that it can serve as the callback of destroy_nodes. It writes to the
// cluster it points back to, so prototypes must be freed before their cluster tree. Null is
// accepted.
void FreePrototype(void *arg) {
  auto *proto = static_cast<PROTOTYPE *>(arg);
  if (proto == nullptr) {
    return;
  }
  if (proto->cluster != nullptr) {
    proto->cluster->prototype = false;
  }
  // A spherical prototype holds plain floats in the unions; deleting them as pointers would be
  // undefined behaviour.
  if (proto->style != kSpherical) {
    delete[] proto->variance.values;
    delete[] proto->magnitude.values;
    delete[] proto->weight.values;
  }
  delete proto;
}

void FreeProtoList(list_rec **proto_list) {
  destroy_nodes(*proto_list, FreePrototype);
  *proto_list = nullptr;
}

// The stack holds the subtrees still to visit. For a root joining (a, b) and c, the first call
// pushes c, then b, and returns a; the next calls return b, c and then null.
CLUSTER *NextSample(list_rec **search_state) {
  if (*search_state == nullptr) {
    return nullptr;
  }
  auto *cluster = static_cast<CLUSTER *>((*search_state)->node);
  *search_state = pop(*search_state);
  // Testing left alone is enough, since an inner node has both children and a sample has neither.
  // Pushing right while going down left gives the left-to-right order.
  while (cluster->left != nullptr) {
    *search_state = push(*search_state, cluster->right);
    cluster = cluster->left;
  }
  return cluster;
}

float Mean(PROTOTYPE *proto, uint16_t dimension) {
  return proto->mean[dimension];
}

// A spherical prototype ignores dimension, as one variance serves them all. An automatic one has
// no spread and gives 0.
float StandardDeviation(PROTOTYPE *proto, uint16_t dimension) {
  switch (proto->style) {
    case kSpherical:
      return sqrtf(proto->variance.value);
    case kElliptical:
      return sqrtf(proto->variance.values[dimension]);
    case kMixed:
      switch (proto->distributions[dimension]) {
        case kNormal:
          return sqrtf(proto->variance.values[dimension]);
        case kUniform:
        case kRandom:
          // For these two kinds the stored number is returned as it stands, without a square root.
          return proto->variance.values[dimension];
        default:
          ASSERT_HOST(!"Distribution count not allowed!");
          return 0.0f;
      }
    default:
      return 0.0f;
  }
}

} // namespace zorvangel
