// Snedecor's F distribution: its upper tail and the inverse of that tail.
// The clusterer's table of critical values is made with these.
#ifndef ZORVANGEL_CLASSIFY_F_DISTRIBUTION_H_
#define ZORVANGEL_CLASSIFY_F_DISTRIBUTION_H_

namespace zorvangel {

// The probability that an F variable with d1 numerator and d2 denominator
// degrees of freedom exceeds x (1 for x <= 0).
double FUpperTail(double x, int d1, int d2);

// The x that such a variable exceeds with probability alpha (0 < alpha < 1).
double FUpperPoint(double alpha, int d1, int d2);

// The upper 1 % points of F to three decimals: row r - 1 for r denominator
// and column c - 1 for c numerator degrees of freedom.
constexpr int kFTableRows = 100;
constexpr int kFTableColumns = 10;
extern const double FTable[kFTableRows][kFTableColumns];

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_F_DISTRIBUTION_H_
