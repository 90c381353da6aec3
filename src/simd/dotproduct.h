// The float dot-product kernels. Each returns the single-precision sum of
// u[k] * v[k] for k < n; they differ only in the order of accumulation, so
// results differ in the last bits between kernels but never between runs.
#ifndef ZORVANGEL_SIMD_DOTPRODUCT_H_
#define ZORVANGEL_SIMD_DOTPRODUCT_H_

namespace zorvangel {

using DotProductKernel = float (*)(const float *u, const float *v, int n);

// The kernel selected for this process (see SIMDDetect).
extern DotProductKernel DotProduct;

float DotProductGeneric(const float *u, const float *v, int n);
float DotProductStdInnerProduct(const float *u, const float *v, int n);
float DotProductNative(const float *u, const float *v, int n);
// These need the processor features their names say; each is compiled in
// its own file with the matching instruction-set flags.
float DotProductSSE(const float *u, const float *v, int n);
float DotProductAVX(const float *u, const float *v, int n);
float DotProductFMA(const float *u, const float *v, int n);
float DotProductAVX512F(const float *u, const float *v, int n);

} // namespace zorvangel

#endif // ZORVANGEL_SIMD_DOTPRODUCT_H_
