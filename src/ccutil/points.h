// Integer and floating-point points and vectors, and chain-code directions.
#ifndef ZORVANGEL_CCUTIL_POINTS_H_
#define ZORVANGEL_CCUTIL_POINTS_H_

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "intrusivelist.h"

namespace zorvangel {

class FCOORD;
class TFile;

// An integer point or vector in the 16-bit coordinates of the page.
class ICOORD {
 public:
  ICOORD() = default;
  ICOORD(int16_t xin, int16_t yin) : xcoord(xin), ycoord(yin) {}

  int16_t x() const { return xcoord; }
  int16_t y() const { return ycoord; }
  void set_x(int16_t xin) { xcoord = xin; }
  void set_y(int16_t yin) { ycoord = yin; }

  // Stores (x, y), scaling both down by the same factor when either does not
  // fit in 16 bits, so that the vector keeps its direction.
  void set_with_shrink(int x, int y);

  // Squared length, computed without overflow and returned as a float.
  float sqlength() const {
    int64_t sq = static_cast<int64_t>(xcoord) * xcoord + static_cast<int64_t>(ycoord) * ycoord;
    return static_cast<float>(sq);
  }
  float length() const { return std::sqrt(sqlength()); }
  float pt_to_pt_sqdist(const ICOORD &pt) const;
  float pt_to_pt_dist(const ICOORD &pt) const { return std::sqrt(pt_to_pt_sqdist(pt)); }
  // atan2(y, x) in radians.
  float angle() const { return std::atan2(static_cast<float>(ycoord), static_cast<float>(xcoord)); }

  bool operator==(const ICOORD &other) const {
    return xcoord == other.xcoord && ycoord == other.ycoord;
  }
  bool operator!=(const ICOORD &other) const { return !(*this == other); }

  // The perpendicular (-y, x).
  ICOORD operator!() const { return ICOORD(static_cast<int16_t>(-ycoord), xcoord); }
  ICOORD operator-() const {
    return ICOORD(static_cast<int16_t>(-xcoord), static_cast<int16_t>(-ycoord));
  }
  ICOORD &operator+=(const ICOORD &other) {
    xcoord = static_cast<int16_t>(xcoord + other.xcoord);
    ycoord = static_cast<int16_t>(ycoord + other.ycoord);
    return *this;
  }
  ICOORD &operator-=(const ICOORD &other) {
    xcoord = static_cast<int16_t>(xcoord - other.xcoord);
    ycoord = static_cast<int16_t>(ycoord - other.ycoord);
    return *this;
  }
  ICOORD &operator*=(int16_t scale) {
    xcoord = static_cast<int16_t>(xcoord * scale);
    ycoord = static_cast<int16_t>(ycoord * scale);
    return *this;
  }
  // Each coordinate divided, truncating toward zero.
  ICOORD &operator/=(int16_t scale) {
    xcoord = static_cast<int16_t>(xcoord / scale);
    ycoord = static_cast<int16_t>(ycoord / scale);
    return *this;
  }

  // Rotation by the unit vector (cos, sin): each new coordinate is
  // floor(value + 0.5) of the rotated value, all in single precision.
  void rotate(const FCOORD &vec);

  // Prepares stepping along this vector as an integer line: the unit step of
  // the dominant axis, the unit step of the other axis and the two lengths.
  void setup_render(ICOORD *major_step, ICOORD *minor_step, int *major, int *minor) const;

  // x then y, two bytes each.
  bool Serialize(FILE *fp) const;
  bool DeSerialize(bool swap, FILE *fp);
  bool Serialize(TFile *fp) const;
  bool DeSerialize(TFile *fp);

 protected:
  int16_t xcoord = 0;
  int16_t ycoord = 0;
};

inline ICOORD operator+(const ICOORD &a, const ICOORD &b) {
  ICOORD sum = a;
  sum += b;
  return sum;
}
inline ICOORD operator-(const ICOORD &a, const ICOORD &b) {
  ICOORD diff = a;
  diff -= b;
  return diff;
}
// Dot product.
inline int32_t operator%(const ICOORD &a, const ICOORD &b) {
  return static_cast<int32_t>(static_cast<int64_t>(a.x()) * b.x() +
                              static_cast<int64_t>(a.y()) * b.y());
}
// Cross product: the z component a.x * b.y - b.x * a.y.
inline int32_t operator*(const ICOORD &a, const ICOORD &b) {
  return static_cast<int32_t>(static_cast<int64_t>(a.x()) * b.y() -
                              static_cast<int64_t>(b.x()) * a.y());
}
inline ICOORD operator*(const ICOORD &a, int16_t scale) {
  ICOORD result = a;
  result *= scale;
  return result;
}
inline ICOORD operator*(int16_t scale, const ICOORD &a) {
  return a * scale;
}
inline ICOORD operator/(const ICOORD &a, int16_t scale) {
  ICOORD result = a;
  result /= scale;
  return result;
}

// An ICOORD that can sit in an owning list (polygon vertices, cell edges).
class ICOORDELT : public ELIST_LINK, public ICOORD {
 public:
  ICOORDELT() = default;
  explicit ICOORDELT(ICOORD icoord) : ICOORD(icoord) {}
  ICOORDELT(int16_t xin, int16_t yin) : ICOORD(xin, yin) {}

  // A new, unlinked copy: the copier for deep copies of ICOORDELT_LISTs.
  static ICOORDELT *deep_copy(const ICOORDELT *src) { return new ICOORDELT(*src); }
};

ELISTIZEH(ICOORDELT)

// A single-precision point or vector: directions, rotations, fitted lines.
class FCOORD {
 public:
  FCOORD() = default;
  FCOORD(float xvalue, float yvalue) : xcoord(xvalue), ycoord(yvalue) {}
  explicit FCOORD(ICOORD icoord) : xcoord(icoord.x()), ycoord(icoord.y()) {}

  float x() const { return xcoord; }
  float y() const { return ycoord; }
  void set_x(float xin) { xcoord = xin; }
  void set_y(float yin) { ycoord = yin; }

  float sqlength() const { return xcoord * xcoord + ycoord * ycoord; }
  float length() const { return std::sqrt(sqlength()); }
  float pt_to_pt_sqdist(const FCOORD &pt) const {
    float dx = xcoord - pt.xcoord;
    float dy = ycoord - pt.ycoord;
    return dx * dx + dy * dy;
  }
  float pt_to_pt_dist(const FCOORD &pt) const { return std::sqrt(pt_to_pt_sqdist(pt)); }
  // atan2(y, x) in radians.
  float angle() const { return std::atan2(ycoord, xcoord); }

  // The direction in 256 steps per turn, 0 at the angle -pi and 128 at 0.
  uint8_t to_direction() const;
  // Sets this to the unit vector of the 256-step direction.
  void from_direction(uint8_t direction);
  static double angle_from_direction(uint8_t direction);
  // (radians + pi) as a 256-step direction, rounded to the nearest step.
  static uint8_t binary_angle_plus_pi(double radians);

  // The foot of the perpendicular from this point onto the line through
  // line_point along dir_vector (not necessarily of unit length).
  FCOORD nearest_pt_on_line(const FCOORD &line_point, const FCOORD &dir_vector) const;

  // Scales to unit length; false, leaving the vector alone, when it is too
  // short to have a direction.
  bool normalise();

  bool operator==(const FCOORD &other) const {
    return xcoord == other.xcoord && ycoord == other.ycoord;
  }
  bool operator!=(const FCOORD &other) const { return !(*this == other); }

  // The perpendicular (-y, x).
  FCOORD operator!() const { return FCOORD(-ycoord, xcoord); }
  FCOORD operator-() const { return FCOORD(-xcoord, -ycoord); }
  FCOORD &operator+=(const FCOORD &other) {
    xcoord += other.xcoord;
    ycoord += other.ycoord;
    return *this;
  }
  FCOORD &operator-=(const FCOORD &other) {
    xcoord -= other.xcoord;
    ycoord -= other.ycoord;
    return *this;
  }
  FCOORD &operator*=(float scale) {
    xcoord *= scale;
    ycoord *= scale;
    return *this;
  }
  FCOORD &operator/=(float scale) {
    xcoord /= scale;
    ycoord /= scale;
    return *this;
  }

  // Rotation by the unit vector (cos, sin).
  void rotate(const FCOORD &vec) {
    float tmp = xcoord * vec.x() - ycoord * vec.y();
    ycoord = ycoord * vec.x() + xcoord * vec.y();
    xcoord = tmp;
  }

 private:
  float xcoord = 0.0f;
  float ycoord = 0.0f;
};

inline FCOORD operator+(const FCOORD &a, const FCOORD &b) {
  FCOORD sum = a;
  sum += b;
  return sum;
}
inline FCOORD operator-(const FCOORD &a, const FCOORD &b) {
  FCOORD diff = a;
  diff -= b;
  return diff;
}
// Dot product.
inline float operator%(const FCOORD &a, const FCOORD &b) {
  return a.x() * b.x() + a.y() * b.y();
}
// Cross product: the z component a.x * b.y - b.x * a.y.
inline float operator*(const FCOORD &a, const FCOORD &b) {
  return a.x() * b.y() - b.x() * a.y();
}
inline FCOORD operator*(const FCOORD &a, float scale) {
  FCOORD result = a;
  result *= scale;
  return result;
}
inline FCOORD operator*(float scale, const FCOORD &a) {
  return a * scale;
}
inline FCOORD operator/(const FCOORD &a, float scale) {
  FCOORD result = a;
  result /= scale;
  return result;
}

inline void ICOORD::rotate(const FCOORD &vec) {
  float fx = static_cast<float>(xcoord);
  float fy = static_cast<float>(ycoord);
  float newx = std::floor(fx * vec.x() - fy * vec.y() + 0.5f);
  float newy = std::floor(fy * vec.x() + fx * vec.y() + 0.5f);
  // Through int: the rotated value of a 16-bit point always fits in 32 bits,
  // and the cut to 16 bits then wraps rather than being undefined.
  xcoord = static_cast<int16_t>(static_cast<int32_t>(newx));
  ycoord = static_cast<int16_t>(static_cast<int32_t>(newy));
}

// The 128 unit directions of DIR128, scaled by 1000 and truncated toward
// zero: entry k is (1000 cos(2 pi k / 128), 1000 sin(2 pi k / 128)).
extern const ICOORD idirtab[128];

// A chain-code direction in 128 steps per turn: 0 = +x, 32 = +y,
// counter-clockwise. Arithmetic wraps modulo 128.
class DIR128 {
 public:
  DIR128() = default;
  // Reduced modulo 128 into 0..127.
  DIR128(int16_t value) { // NOLINT: directions convert from step numbers
    set(value);
  }
  // The sector of idirtab that the vector has reached.
  explicit DIR128(const FCOORD fc);

  DIR128 &operator=(int16_t value) {
    set(value);
    return *this;
  }
  // The signed turn from minus to this, in -64..64.
  int8_t operator-(const DIR128 &minus) const {
    int16_t result = dir - minus.dir;
    if (result > 64) {
      result -= 128;
    } else if (result < -64) {
      result += 128;
    }
    return static_cast<int8_t>(result);
  }
  DIR128 operator+(const DIR128 &add) const { return DIR128(static_cast<int16_t>(dir + add.dir)); }
  DIR128 &operator+=(const DIR128 &add) {
    set(static_cast<int16_t>(dir + add.dir));
    return *this;
  }
  bool operator==(const DIR128 &other) const { return dir == other.dir; }
  bool operator!=(const DIR128 &other) const { return dir != other.dir; }
  int8_t get_dir() const { return dir; }

 private:
  void set(int16_t value) {
    value %= 128;
    if (value < 0) {
      value += 128;
    }
    dir = static_cast<int8_t>(value);
  }

  int8_t dir = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_POINTS_H_
