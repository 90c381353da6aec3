// Helpers shared by the network tests: kernel selection for one test, and
// writing / reading records through an in-memory TFile.
#ifndef ZORVANGEL_TESTS_LSTM_LSTM_TEST_UTIL_H_
#define ZORVANGEL_TESTS_LSTM_LSTM_TEST_UTIL_H_

#include <string>
#include <vector>

#include "dotproduct.h"
#include "intsimdmatrix.h"
#include "serialis.h"
#include "simddetect.h"
#include "weightmatrix.h"

namespace zorvangel {

// Selects kernels for the life of the object and restores the old ones.
class KernelScope {
 public:
  KernelScope(const IntSimdMatrix *int_matrix, DotProductKernel dot = DotProductGeneric)
      : saved_int_(IntSimdMatrix::intSimdMatrix), saved_dot_(DotProduct) {
    IntSimdMatrix::intSimdMatrix = int_matrix;
    DotProduct = dot;
  }
  ~KernelScope() {
    IntSimdMatrix::intSimdMatrix = saved_int_;
    DotProduct = saved_dot_;
  }

 private:
  const IntSimdMatrix *saved_int_;
  DotProductKernel saved_dot_;
};

// A float matrix from explicit rows (the last column is the bias).
inline void SetWeights(WeightMatrix *m, const std::vector<std::vector<float>> &rows,
                       bool adam = false) {
  m->InitWeightsFloat(rows.size(), rows[0].size(), adam, 0.0f, nullptr);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < rows[i].size(); ++j) {
      m->float_weights()(i, j) = rows[i][j];
    }
  }
  m->InitBackward();
}

// Writes with the given writer into a byte string.
template <typename Writer>
std::string WriteRecord(Writer write) {
  std::vector<char> data;
  TFile fp;
  fp.OpenWrite(&data);
  bool ok = write(&fp);
  if (!ok) {
    return std::string();
  }
  return std::string(data.begin(), data.end());
}

// Builds a stored record by hand, little-endian as the writers store it.
struct RecordBuilder {
  std::vector<char> data;
  template <typename T>
  RecordBuilder &Put(T value) {
    const char *p = reinterpret_cast<const char *>(&value);
    data.insert(data.end(), p, p + sizeof(T));
    return *this;
  }
  RecordBuilder &PutString(const std::string &text) {
    Put<uint32_t>(static_cast<uint32_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());
    return *this;
  }
  std::string str() const { return std::string(data.begin(), data.end()); }
};

inline bool OpenRecord(const std::string &bytes, TFile *fp) {
  return fp->Open(bytes.data(), bytes.size());
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_LSTM_LSTM_TEST_UTIL_H_
