// Least-squares accumulator for a fit of degree up to 2.
#ifndef ZORVANGEL_CCUTIL_QUADLSQ_H_
#define ZORVANGEL_CCUTIL_QUADLSQ_H_

#include <cstdint>

namespace zorvangel {

// Sums of points for y = a x^2 + b x + c. The higher sums are kept in
// extended precision. fit() follows the engine's long-standing formulas:
// their quadratic term comes out 0 in practice, so a fit gives the
// least-squares straight line, or a constant when the x values lie too close
// together.
class QLSQ {
 public:
  QLSQ() = default;

  void clear();
  void add(double x, double y);
  // The reverse of add; on an empty accumulator prints one line and changes
  // nothing.
  void remove(double x, double y);
  // Computes a, b and c for the given degree (below 1 a constant, below 0
  // zero).
  void fit(int degree);

  double get_a() const { return a; }
  double get_b() const { return b; }
  double get_c() const { return c; }

 private:
  int32_t n = 0;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double sigx = 0.0;
  double sigy = 0.0;
  double sigxx = 0.0;
  double sigxy = 0.0;
  double sigyy = 0.0;
  long double sigxxx = 0.0L;
  long double sigxxy = 0.0L;
  long double sigxxxx = 0.0L;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_QUADLSQ_H_
