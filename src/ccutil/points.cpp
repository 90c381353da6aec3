// Integer and floating-point points and vectors, and chain-code directions.
#include "points.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "serialis.h"

namespace zorvangel {

namespace {

// Compared with magnitudes, so a coordinate of -32768 also counts as too large, although int16_t
// could hold it.
constexpr int kMaxCoord = 32767;
constexpr double kPi = 3.14159265358979323846;

// Works on the unsigned form so that the right shift brings in zeros rather than copies of the
// sign bit: 0x80ff becomes 0xff80.
void ReverseBytes16(int16_t *value) {
  auto bits = static_cast<uint16_t>(*value);
  bits = static_cast<uint16_t>((bits >> 8) | (bits << 8));
  *value = static_cast<int16_t>(bits);
}

// Round to the nearest integer, halves away from zero, then keep the low 8
// bits (a full turn of 256 steps is direction 0). Below 2^52 the rounding
// is done here rather than by a call: the truncation and the fraction left
// are both exact there, so the result is std::round's.
uint8_t WrapDirection(double steps) {
  if (std::abs(steps) < 0x1p52) {
    auto rounded = static_cast<int64_t>(steps);
    double fraction = steps - static_cast<double>(rounded);
    // The cast truncated toward zero, so the fraction carries the sign of steps: 2.5 leaves 0.5
    // and gives 3, -2.5 leaves -0.5 and gives -3.
    if (fraction >= 0.5) {
      ++rounded;
    } else if (fraction <= -0.5) {
      --rounded;
    }
    return static_cast<uint8_t>(rounded & 0xff);
  }
  auto rounded = static_cast<int64_t>(std::round(steps));
  return static_cast<uint8_t>(rounded & 0xff);
}

} // namespace

// Entries must stay in counter-clockwise order, since the bisection in the DIR128 constructor
// depends on it. Entry k + 64 is the negation of entry k.
const ICOORD idirtab[128] = {
    {1000, 0},    {998, 49},    {995, 98},    {989, 146},   {980, 195},   {970, 242},
    {956, 290},   {941, 336},   {923, 382},   {903, 427},   {881, 471},   {857, 514},
    {831, 555},   {803, 595},   {773, 634},   {740, 671},   {707, 707},   {671, 740},
    {634, 773},   {595, 803},   {555, 831},   {514, 857},   {471, 881},   {427, 903},
    {382, 923},   {336, 941},   {290, 956},   {242, 970},   {195, 980},   {146, 989},
    {98, 995},    {49, 998},    {0, 1000},    {-49, 998},   {-98, 995},   {-146, 989},
    {-195, 980},  {-242, 970},  {-290, 956},  {-336, 941},  {-382, 923},  {-427, 903},
    {-471, 881},  {-514, 857},  {-555, 831},  {-595, 803},  {-634, 773},  {-671, 740},
    {-707, 707},  {-740, 671},  {-773, 634},  {-803, 595},  {-831, 555},  {-857, 514},
    {-881, 471},  {-903, 427},  {-923, 382},  {-941, 336},  {-956, 290},  {-970, 242},
    {-980, 195},  {-989, 146},  {-995, 98},   {-998, 49},   {-1000, 0},   {-998, -49},
    {-995, -98},  {-989, -146}, {-980, -195}, {-970, -242}, {-956, -290}, {-941, -336},
    {-923, -382}, {-903, -427}, {-881, -471}, {-857, -514}, {-831, -555}, {-803, -595},
    {-773, -634}, {-740, -671}, {-707, -707}, {-671, -740}, {-634, -773}, {-595, -803},
    {-555, -831}, {-514, -857}, {-471, -881}, {-427, -903}, {-382, -923}, {-336, -941},
    {-290, -956}, {-242, -970}, {-195, -980}, {-146, -989}, {-98, -995},  {-49, -998},
    {0, -1000},   {49, -998},   {98, -995},   {146, -989},  {195, -980},  {242, -970},
    {290, -956},  {336, -941},  {382, -923},  {427, -903},  {471, -881},  {514, -857},
    {555, -831},  {595, -803},  {634, -773},  {671, -740},  {707, -707},  {740, -671},
    {773, -634},  {803, -595},  {831, -555},  {857, -514},  {881, -471},  {903, -427},
    {923, -382},  {941, -336},  {956, -290},  {970, -242},  {980, -195},  {989, -146},
    {995, -98},   {998, -49},
};

void ICOORD::set_with_shrink(int x, int y) {
  // Magnitudes in 64 bits: |INT_MIN| does not fit in an int.
  int64_t max_extent = std::max(std::llabs(x), std::llabs(y));
  if (max_extent > kMaxCoord) {
    // The added 1 makes the quotients fit whatever the remainder: for (100000, 3) the factor is 3
    // + 1 = 4 and the result (25000, 0). Truncation can thus lose a small component.
    auto factor = static_cast<int>(max_extent / kMaxCoord + 1);
    x /= factor;
    y /= factor;
  }
  xcoord = static_cast<int16_t>(x);
  ycoord = static_cast<int16_t>(y);
}

float ICOORD::pt_to_pt_sqdist(const ICOORD &pt) const {
  // Differences reach 65535, whose square does not fit in a signed 32-bit int.
  int64_t dx = static_cast<int64_t>(xcoord) - pt.xcoord;
  int64_t dy = static_cast<int64_t>(ycoord) - pt.ycoord;
  return static_cast<float>(dx * dx + dy * dy);
}

void ICOORD::setup_render(ICOORD *major_step, ICOORD *minor_step, int *major, int *minor) const {
  auto sign = [](int v) { return static_cast<int16_t>(v > 0 ? 1 : (v < 0 ? -1 : 0)); };
  // Widened first, because the magnitude of -32768 does not fit in 16 bits.
  int abs_x = std::abs(static_cast<int>(xcoord));
  int abs_y = std::abs(static_cast<int>(ycoord));
  // A tie makes x the major axis. For (-3, 5) the major step is (0, 1), the minor step (-1, 0) and
  // the lengths 5 and 3; a zero vector gives zero steps and lengths.
  if (abs_x >= abs_y) {
    *major_step = ICOORD(sign(xcoord), 0);
    *minor_step = ICOORD(0, sign(ycoord));
    *major = abs_x;
    *minor = abs_y;
  } else {
    *major_step = ICOORD(0, sign(ycoord));
    *minor_step = ICOORD(sign(xcoord), 0);
    *major = abs_y;
    *minor = abs_x;
  }
}

bool ICOORD::Serialize(FILE *fp) const {
  return fwrite(&xcoord, sizeof(xcoord), 1, fp) == 1 && fwrite(&ycoord, sizeof(ycoord), 1, fp) == 1;
}

// When the second read fails, xcoord has already been replaced and not swapped, so the point is
// meaningful only after a true return.
bool ICOORD::DeSerialize(bool swap, FILE *fp) {
  if (fread(&xcoord, sizeof(xcoord), 1, fp) != 1) {
    return false;
  }
  if (fread(&ycoord, sizeof(ycoord), 1, fp) != 1) {
    return false;
  }
  if (swap) {
    ReverseBytes16(&xcoord);
    ReverseBytes16(&ycoord);
  }
  return true;
}

bool ICOORD::Serialize(TFile *fp) const {
  return fp->Serialize(&xcoord) && fp->Serialize(&ycoord);
}

bool ICOORD::DeSerialize(TFile *fp) {
  return fp->DeSerialize(&xcoord) && fp->DeSerialize(&ycoord);
}

uint8_t FCOORD::to_direction() const {
  // atan2 in single precision, the scaling in double.
  float angle = std::atan2(ycoord, xcoord);
  // Both ends of atan2's range, -pi and pi, land on direction 0, the latter by wrapping from 256.
  // A zero vector has angle 0 and so gives 128.
  return binary_angle_plus_pi(angle);
}

void FCOORD::from_direction(uint8_t direction) {
  double radians = angle_from_direction(direction);
  xcoord = static_cast<float>(std::cos(radians));
  ycoord = static_cast<float>(std::sin(radians));
}

double FCOORD::angle_from_direction(uint8_t direction) {
  return direction * kPi / 128.0 - kPi;
}

uint8_t FCOORD::binary_angle_plus_pi(double radians) {
  return WrapDirection((radians + kPi) * 128.0 / kPi);
}

FCOORD FCOORD::nearest_pt_on_line(const FCOORD &line_point, const FCOORD &dir_vector) const {
  FCOORD to_this = *this - line_point;
  // Dividing by the squared length lets dir_vector have any length except zero. From (3, 4) to the
  // line through the origin along (2, 0), lambda is 6 / 4 = 1.5 and the foot (3, 0).
  float lambda = (dir_vector % to_this) / dir_vector.sqlength();
  return line_point + dir_vector * lambda;
}

bool FCOORD::normalise() {
  float len = length();
  if (len < 1e-10) {
    return false;
  }
  xcoord /= len;
  ycoord /= len;
  return true;
}

DIR128::DIR128(const FCOORD fc) {
  // The x axis is settled here because the search below would take (1, 0) to entry 127. A zero
  // vector gets direction 0.
  if (fc.y() == 0.0f) {
    dir = fc.x() >= 0.0f ? 0 : 64;
    return;
  }
  int lo = 0;
  int hi = 128;
  // The first probe, entry 64, splits on the sign of y; later probes then stay within half a turn
  // of the vector, where the cross product's sign is decisive. Entry 128 is never read. The result
  // is the last entry reached, not the nearest: (1, 1) ends at 16.
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    // Counter-clockwise of entry mid (within half a turn): go higher.
    if (idirtab[mid].x() * fc.y() - idirtab[mid].y() * fc.x() >= 0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  dir = static_cast<int8_t>(lo);
}

} // namespace zorvangel
