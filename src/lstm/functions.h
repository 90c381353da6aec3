// The activation functions of the network layers: interpolated from
// constant tables, clipped to their limits beyond the tables' end.
#ifndef ZORVANGEL_LSTM_FUNCTIONS_H_
#define ZORVANGEL_LSTM_FUNCTIONS_H_

namespace zorvangel {

constexpr int kTableEntries = 4096;
// Entries per unit of the argument.
constexpr float kEntriesPerUnit = 256.0f;

// Entry i: tanh(i / 256) and 1 / (1 + e^(-i / 256)), nearest floats.
extern const float TanhTable[kTableEntries];
extern const float LogisticTable[kTableEntries];

// The table value at x >= 0 by linear interpolation, or 1 from the last
// entry on: a separate multiply and add, each rounded to float.
inline float Interpolate(const float *table, float x) {
  float s = x * kEntriesPerUnit;
  // Compared before converting: a huge or infinite s must not overflow int.
  if (!(s < static_cast<float>(kTableEntries - 1))) {
    return 1.0f;
  }
  int i = static_cast<int>(s);
  float a = table[i];
  float b = table[i + 1];
  float d = s - static_cast<float>(i);
  float e = b - a;
  float p = d * e;
  return p + a;
}

inline float Tanh(float x) {
  return x < 0.0f ? -Interpolate(TanhTable, -x) : Interpolate(TanhTable, x);
}

inline float Logistic(float x) {
  return x < 0.0f ? 1.0f - Interpolate(LogisticTable, -x) : Interpolate(LogisticTable, x);
}

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_FUNCTIONS_H_
