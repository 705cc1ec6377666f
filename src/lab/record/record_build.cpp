// The program's build and arithmetic as run records keep them.
#include "lab/record/record_build.h"

#include <limits>
#include <string>

#ifndef PENDULA_VERSION
#define PENDULA_VERSION "unknown"
#endif
#ifndef PENDULA_BUILD_TYPE
#define PENDULA_BUILD_TYPE "unknown"
#endif

namespace pendula::lab {

namespace {

using nlohmann::json;

// The instruction-set features the compiler could use for this build.
json cpuFeatures() {
  json features = json::array();
  features.push_back("x87 extended precision (64-bit mantissa) for every formula");
#ifdef __SSE2__
  features.push_back("sse2");
#endif
#ifdef __AVX__
  features.push_back("avx");
#endif
#ifdef __AVX2__
  features.push_back("avx2");
#endif
#ifdef __FMA__
  features.push_back("fma (not contracted: -ffp-contract=off)");
#endif
  return features;
}

std::string compilerName() {
#if defined(__clang__)
  return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
  return std::string("g++ ") + __VERSION__;
#else
  return "unknown";
#endif
}

}  // namespace

json programEntry() {
  return {
      {"name", "pendula"},
      {"version", PENDULA_VERSION},
      {"build", {{"compiler", compilerName()}, {"type", PENDULA_BUILD_TYPE}, {"date", __DATE__}}}};
}

json arithmeticEntry() {
  return {{"long_double_digits", std::numeric_limits<long double>::digits},
          {"float_digits", std::numeric_limits<float>::digits},
          {"compiler", compilerName()},
          {"fp_contract", "off"},
          {"cpu_features", cpuFeatures()}};
}

nlohmann::json odeArithmeticEntry(const std::string& kernel) {
  return {{"kernel", kernel},
          {"same_bits_on",
           "every kernel (scalar, avx2, avx512): each lane runs the same IEEE double "
           "operations, contraction off, with SLEEF's deterministic (cinz) sines and cosines; "
           "make test compares the kernels bit for bit"}};
}

nlohmann::json outputsEntry(const std::vector<RecordedOutput>& outputs) {
  nlohmann::json files = nlohmann::json::array();
  for (const RecordedOutput& output : outputs) {
    files.push_back(nlohmann::json{{"role", output.role},
                                   {"path", output.path},
                                   {"bytes", output.bytes},
                                   {"sha256", output.sha256}});
  }
  return files;
}

}  // namespace pendula::lab
