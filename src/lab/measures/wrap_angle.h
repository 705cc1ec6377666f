// An angle wrapped to (-pi, pi], as the section measures, the sweep's files and the
// pictures show it.
#pragma once

namespace pendula::lab {

// The float nearest `angle` less its whole turns of 2 pi, for every finite float; where
// that is the float nearest -pi (below -pi), the float nearest pi instead, the same angle
// a turn up. NaN for an infinite or NaN angle.
float wrapAngle(float angle);

}  // namespace pendula::lab
