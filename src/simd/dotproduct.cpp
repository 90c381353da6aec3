/*
 * Portable float dot products that add in index order or through four interleaved partial sums; a
 * length of zero or less gives 0.
 */
#include "dotproduct.h"

#include <numeric>

namespace zorvangel {

float DotProductGeneric(const float *u, const float *v, int n) {
  float total = 0.0f;
  for (int k = 0; k < n; ++k) {
    total += u[k] * v[k];
  }
  return total;
}

float DotProductStdInnerProduct(const float *u, const float *v, int n) {
  if (n <= 0) {
    return 0.0f;
  }
  return std::inner_product(u, u + n, v, 0.0f);
}

float DotProductNative(const float *u, const float *v, int n) {
  float p0 = 0.0f;
  float p1 = 0.0f;
  float p2 = 0.0f;
  float p3 = 0.0f;
  // With n = 10, two blocks cover elements 0 to 7 and the tail loop adds products 8 and 9 to p0.
  int blocks = n > 0 ? n / 4 : 0;
  for (int b = 0; b < blocks; ++b) {
    p0 += u[4 * b] * v[4 * b];
    p1 += u[4 * b + 1] * v[4 * b + 1];
    p2 += u[4 * b + 2] * v[4 * b + 2];
    p3 += u[4 * b + 3] * v[4 * b + 3];
  }
  for (int k = blocks * 4; k < n; ++k) {
    p0 += u[k] * v[k];
  }
  return (p0 + p2) + (p1 + p3);
}

} // namespace zorvangel
