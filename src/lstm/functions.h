// The activation functions of the network layers: interpolated from
// constant tables, clipped to their limits beyond the tables' end.
#ifndef ZORVANGEL_LSTM_FUNCTIONS_H_
#define ZORVANGEL_LSTM_FUNCTIONS_H_

namespace zorvangel {

constexpr int kTableSize = 4096;
// Entries per unit of the argument.
constexpr float kScaleFactor = 256.0f;

// Entry i: tanh(i / 256) and 1 / (1 + e^(-i / 256)), nearest floats.
extern const float TanhTable[kTableSize];
extern const float LogisticTable[kTableSize];

inline float Tanh(float x) {
  if (x < 0.0f) {
    return -Tanh(-x);
  }
  float s = x * kScaleFactor;
  // Compared before converting: a huge or infinite s must not overflow int.
  if (!(s < static_cast<float>(kTableSize - 1))) {
    return 1.0f;
  }
  int i = static_cast<int>(s);
  float a = TanhTable[i];
  float b = TanhTable[i + 1];
  float d = s - static_cast<float>(i);
  float e = b - a;
  float p = d * e;
  return p + a;
}

inline float Logistic(float x) {
  if (x < 0.0f) {
    return 1.0f - Logistic(-x);
  }
  float s = x * kScaleFactor;
  if (!(s < static_cast<float>(kTableSize - 1))) {
    return 1.0f;
  }
  int i = static_cast<int>(s);
  float a = LogisticTable[i];
  float b = LogisticTable[i + 1];
  float d = s - static_cast<float>(i);
  float e = b - a;
  float p = d * e;
  return p + a;
}

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_FUNCTIONS_H_
