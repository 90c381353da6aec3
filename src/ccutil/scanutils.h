// Formatted input from a C stream that reads numbers the same way whatever
// the user's locale: "." is the decimal point, there is no digit grouping,
// and numbers are assembled here from their digits.
#ifndef ZORVANGEL_CCUTIL_SCANUTILS_H_
#define ZORVANGEL_CCUTIL_SCANUTILS_H_

#include <cstdio>

namespace zorvangel {

// Reads from stream as the format says, storing into the targets that
// follow. Returns the number of conversions stored, or -1 when the input
// (end of file or a zero byte) ended where the first field was expected.
//
// Conversions: d u o x X i p P (integers; h, l, j, L, q, t, z lengths),
// e E f g G (float, or double with l), s c [ n %. A "*" reads without
// storing or counting. Widths limit s, c and [ only. A "-" inside [ ] is a
// member like any other. As with the C library, s and [ write as many bytes
// as the input holds unless a width limits them: readers of outside files
// give a width that fits their buffer.
int tfscanf(FILE *stream, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(scanf, 2, 3)))
#endif
    ;

// A base-10 integer as strtol reads it (leading white space, a sign, then
// digits), whatever the locale. *end is set after the digits, or to str when
// no digit follows (the result is then 0); a value beyond the range of long
// saturates as with strtol.
long ParseDecimal(const char *str, const char **end);

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_SCANUTILS_H_
