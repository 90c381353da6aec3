// Processor detection and the choice of the float and int8 kernels, made
// once before main runs and again by Update() after the settings are read.
#ifndef ZORVANGEL_SIMD_SIMDDETECT_H_
#define ZORVANGEL_SIMD_SIMDDETECT_H_

#include "params.h"

namespace zorvangel {

STRING_VAR_H(dotproduct);

class SIMDDetect {
 public:
  static bool avx_available() { return avx_available_; }
  static bool avx2_available() { return avx2_available_; }
  static bool avx512F_available() { return avx512F_available_; }
  static bool avx512BW_available() { return avx512BW_available_; }
  static bool avx512VNNI_available() { return avx512VNNI_available_; }
  static bool fma_available() { return fma_available_; }
  static bool sse_available() { return sse_available_; }

  // Applies the value of the dotproduct parameter. A name whose processor
  // features are missing is refused with a warning and keeps the kernels;
  // so is a change of the int8 kernel while weights shaped for the current
  // one exist (their layout belongs to it). "auto" selects the kernels
  // detection chose and stays "auto".
  static void Update();

  // The feature flags as one value; tests narrow them to check that
  // Update refuses kernels the processor lacks.
  struct Features {
    bool avx = false;
    bool avx2 = false;
    bool avx512F = false;
    bool avx512BW = false;
    bool avx512VNNI = false;
    bool fma = false;
    bool sse = false;
  };
  static Features features();
  static void set_features(const Features &features);

 private:
  SIMDDetect();

  static SIMDDetect detector;

  static bool avx_available_;
  static bool avx2_available_;
  static bool avx512F_available_;
  static bool avx512BW_available_;
  static bool avx512VNNI_available_;
  static bool fma_available_;
  static bool sse_available_;
};

} // namespace zorvangel

#endif // ZORVANGEL_SIMD_SIMDDETECT_H_
