// The step replayed without raising, to tell which stored value overflows. It follows
// derivatives() and rk4Step() formula by formula; only the store differs: it notes the
// first value beyond the float range instead of raising.
#include "lab/step/overflow_quantity.h"

#include <cmath>

namespace pendula::lab {

namespace {

using L = long double;

class NotingStore {
 public:
  float operator()(L value, const char* quantity) {
    // Halfway between the largest float and 2^128, as the checked store has it.
    constexpr L limit = 0x1.ffffffp+127L;
    if (first_.empty() && (std::isnan(value) || std::fabs(value) >= limit)) first_ = quantity;
    return static_cast<float>(value);
  }
  const std::string& first() const { return first_; }

 private:
  std::string first_;
};

struct Point {
  float ra, rv, la, lv, t;
};
struct Slope {
  float ra, rv, la, lv;
};

Slope slopesAt(const PendulumParams& p, const Point& at, NotingStore& store) {
  Slope k;
  k.ra = at.rv;
  k.rv =
      store(((-L{p.rightFriction}) * at.rv - std::sin(L{at.ra})) + (L{at.la} - at.ra) * p.coupling +
                std::sin(L{p.driveFrequency} * at.t) * p.driveAmplitude,
            "the slope of right_velocity");
  k.la = at.lv;
  k.lv =
      store(((-L{p.leftFriction}) * at.lv - std::sin(L{at.la})) + (L{at.ra} - at.la) * p.coupling,
            "the slope of left_velocity");
  return k;
}

Point advance(const SimState& y, const Slope& k, float step, NotingStore& store) {
  return {store(L{step} * k.ra + y.rightAngle, "right_angle"),
          store(L{step} * k.rv + y.rightVelocity, "right_velocity"),
          store(L{step} * k.la + y.leftAngle, "left_angle"),
          store(L{step} * k.lv + y.leftVelocity, "left_velocity"), store(L{y.time} + step, "time")};
}

float combine(float k1, float k2, float k3, float k4, float sixth, float y, const char* quantity,
              NotingStore& store) {
  return store(((L{k1} + k4) + (L{k2} + k3) * 2) * sixth + y, quantity);
}

}  // namespace

std::string overflowingQuantity(const PendulumParams& p, const SimState& y) {
  NotingStore store;
  const Slope k1 =
      slopesAt(p, {y.rightAngle, y.rightVelocity, y.leftAngle, y.leftVelocity, y.time}, store);
  const Slope k2 = slopesAt(p, advance(y, k1, p.halfStep, store), store);
  const Slope k3 = slopesAt(p, advance(y, k2, p.halfStep, store), store);
  const Slope k4 = slopesAt(p, advance(y, k3, p.stepSize, store), store);
  combine(k1.ra, k2.ra, k3.ra, k4.ra, p.sixthStep, y.rightAngle, "right_angle", store);
  combine(k1.rv, k2.rv, k3.rv, k4.rv, p.sixthStep, y.rightVelocity, "right_velocity", store);
  combine(k1.la, k2.la, k3.la, k4.la, p.sixthStep, y.leftAngle, "left_angle", store);
  combine(k1.lv, k2.lv, k3.lv, k4.lv, p.sixthStep, y.leftVelocity, "left_velocity", store);
  return store.first();
}

}  // namespace pendula::lab
