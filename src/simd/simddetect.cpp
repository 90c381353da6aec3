#include "simddetect.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ZORV_X86 1
#endif

#include "dotproduct.h"
#include "evidence.h"
#include "intsimdmatrix.h"
#include "tprintf.h"

namespace zorvangel {

// Constant-initialised, so a call before detection runs the generic kernel.
DotProductKernel DotProduct = DotProductGeneric;

bool SIMDDetect::avx_available_ = false;
bool SIMDDetect::avx2_available_ = false;
bool SIMDDetect::avx512F_available_ = false;
bool SIMDDetect::avx512BW_available_ = false;
bool SIMDDetect::avx512VNNI_available_ = false;
bool SIMDDetect::fma_available_ = false;
bool SIMDDetect::sse_available_ = false;

namespace {

// What detection chose, for "auto", and the name of what is in use (there is
// no name for detection's own choice, so that reads "auto").
DotProductKernel detected_dot_product = DotProductGeneric;
const IntSimdMatrix *detected_int_matrix = nullptr;
const char *selected_name = "auto";

#ifdef ZORV_X86
uint64_t ReadXcr0() {
  uint32_t eax;
  uint32_t edx;
  // xgetbv with ecx = 0, spelled as bytes so that no -mxsave is needed.
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<uint64_t>(edx) << 32) | eax;
}
#endif

} // namespace

// The parameter comes first: the detector below writes into it.
STRING_VAR(dotproduct, "auto", "Function used for calculation of dot product");

SIMDDetect SIMDDetect::detector;

SIMDDetect::SIMDDetect() {
  DotProduct = DotProductGeneric;
  IntSimdMatrix::intSimdMatrix = nullptr;
#ifdef ZORV_X86
  unsigned eax;
  unsigned ebx;
  unsigned ecx;
  unsigned edx;
  unsigned max_leaf = __get_cpuid_max(0, nullptr);
  if (max_leaf > 0 && __get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    sse_available_ = (ecx & (1u << 19)) != 0;
    bool os_avx512 = false;
    if ((ecx & (1u << 27)) != 0) {
      uint64_t xcr0 = ReadXcr0();
      // XMM and YMM state saved by the system.
      if ((xcr0 & 6) == 6) {
        fma_available_ = (ecx & (1u << 12)) != 0;
        avx_available_ = (ecx & (1u << 28)) != 0;
        // Opmask and both halves of the ZMM state as well.
        os_avx512 = (xcr0 & 0xe0) == 0xe0;
      }
    }
    if (avx_available_ && max_leaf >= 7) {
      __cpuid_count(7, 0, eax, ebx, ecx, edx);
      avx512VNNI_available_ = os_avx512 && (ecx & (1u << 11)) != 0;
      avx2_available_ = (ebx & (1u << 5)) != 0;
      avx512BW_available_ = os_avx512 && (ebx & (1u << 30)) != 0;
      avx512F_available_ = os_avx512 && (ebx & (1u << 16)) != 0;
    }
  }
#endif
  if (avx512F_available_) {
    DotProduct = DotProductAVX512F;
    IntSimdMatrix::intSimdMatrix = avx2_available_ ? &IntSimdMatrix::intSimdMatrixAVX2 : nullptr;
  } else if (avx2_available_) {
    DotProduct = DotProductAVX;
    IntSimdMatrix::intSimdMatrix = &IntSimdMatrix::intSimdMatrixAVX2;
  } else if (avx_available_) {
    DotProduct = DotProductAVX;
    IntSimdMatrix::intSimdMatrix = sse_available_ ? &IntSimdMatrix::intSimdMatrixSSE : nullptr;
  } else if (sse_available_) {
    DotProduct = DotProductSSE;
    IntSimdMatrix::intSimdMatrix = &IntSimdMatrix::intSimdMatrixSSE;
  }
  // The matcher's kernels are integer arithmetic, the same numbers on every
  // family: the fastest the processor runs.
  if (avx2_available_) {
    evidence_kernels = &kEvidenceAVX2;
  } else if (sse_available_) {
    evidence_kernels = &kEvidenceSSE;
  }
  detected_dot_product = DotProduct;
  detected_int_matrix = IntSimdMatrix::intSimdMatrix;
  const char *env = getenv("DOTPRODUCT");
  if (env != nullptr) {
    dotproduct = env;
    Update();
  }
}

SIMDDetect::Features SIMDDetect::features() {
  Features f;
  f.avx = avx_available_;
  f.avx2 = avx2_available_;
  f.avx512F = avx512F_available_;
  f.avx512BW = avx512BW_available_;
  f.avx512VNNI = avx512VNNI_available_;
  f.fma = fma_available_;
  f.sse = sse_available_;
  return f;
}

void SIMDDetect::set_features(const Features &f) {
  avx_available_ = f.avx;
  avx2_available_ = f.avx2;
  avx512F_available_ = f.avx512F;
  avx512BW_available_ = f.avx512BW;
  avx512VNNI_available_ = f.avx512VNNI;
  fma_available_ = f.fma;
  sse_available_ = f.sse;
}

void SIMDDetect::Update() {
  struct Choice {
    const char *name;
    DotProductKernel dot;
    // Null with keep_int set: the int8 kernel stays as it is.
    const IntSimdMatrix *int_matrix;
    bool keep_int;
    bool available;
  };
  const Choice choices[] = {
      {"generic", DotProductGeneric, nullptr, false, true},
      {"native", DotProductNative, nullptr, true, true},
      {"avx2", DotProductAVX, &IntSimdMatrix::intSimdMatrixAVX2, false, avx2_available_},
      {"avx", DotProductAVX, &IntSimdMatrix::intSimdMatrixSSE, false,
       avx_available_ && sse_available_},
      {"fma", DotProductFMA, nullptr, true, fma_available_ && avx_available_},
      {"sse", DotProductSSE, &IntSimdMatrix::intSimdMatrixSSE, false, sse_available_},
      {"std::inner_product", DotProductStdInnerProduct, nullptr, true, true},
  };
  const std::string requested = dotproduct.value();
  DotProductKernel dot = DotProduct;
  const IntSimdMatrix *int_matrix = IntSimdMatrix::intSimdMatrix;
  const char *name = selected_name;
  if (requested == "auto") {
    dot = detected_dot_product;
    int_matrix = detected_int_matrix;
    name = "auto";
  } else {
    const Choice *found = nullptr;
    for (const Choice &choice : choices) {
      if (requested == choice.name) {
        found = &choice;
        break;
      }
    }
    if (found == nullptr) {
      tprintf("Warning, ignoring unsupported config variable value: dotproduct=%s\n",
              requested.c_str());
      tprintf(
          "Supported values for dotproduct: auto generic native avx2 avx fma sse "
          "std::inner_product.\n");
      dotproduct = "generic";
      return;
    }
    if (!found->available) {
      // Running it would stop the program with an illegal instruction.
      tprintf("Warning, this processor cannot run dotproduct=%s, keeping the current kernels\n",
              requested.c_str());
      dotproduct = selected_name;
      return;
    }
    dot = found->dot;
    if (!found->keep_int) {
      int_matrix = found->int_matrix;
    }
    name = found->name;
  }
  if (int_matrix != IntSimdMatrix::intSimdMatrix && IntSimdMatrix::ShapedWeightCount() > 0) {
    // Loaded int8 weights are laid out for the current kernel.
    tprintf(
        "Warning, the int8 kernel cannot change while int8 weights are loaded;"
        " dotproduct=%s changes the float kernel only\n",
        requested.c_str());
    int_matrix = IntSimdMatrix::intSimdMatrix;
  }
  DotProduct = dot;
  IntSimdMatrix::intSimdMatrix = int_matrix;
  selected_name = name;
  dotproduct = name;
}

} // namespace zorvangel
