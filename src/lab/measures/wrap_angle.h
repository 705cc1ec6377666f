// An angle wrapped to (-pi, pi], as the section measures, the sweep's files and the
// pictures show it.
#pragma once

namespace pendula::lab {

float wrapAngle(float angle);

}  // namespace pendula::lab
