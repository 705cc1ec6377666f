// SHA-256 of a byte stream, fed piece by piece (OpenSSL's EVP interface).
#pragma once

#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace pendula::lab {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest in lower-case hexadecimal; the object is spent afterwards.
  std::string hexDigest();

 private:
  evp_md_ctx_st* context_;
};

}  // namespace pendula::lab
