// Grid points' results as bytes and back: how they travel between the ranks of an MPI
// run and how a checkpoint keeps them. Every process runs the same build, so the
// values keep their memory form.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "lab/measures/point_measures.h"

namespace pendula::lab {

// Appends the bytes of `results` to `bytes`.
void appendResultBytes(std::span<const PointResult> results, std::vector<std::byte>& bytes);

// The results held by `bytes`, all of them; throws std::runtime_error when the bytes end
// in the middle of a result or hold something else.
std::vector<PointResult> resultsFromBytes(std::span<const std::byte> bytes);

}  // namespace pendula::lab
