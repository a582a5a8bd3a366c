/*
 * Computes SHA-256 through OpenSSL's EVP interface, for bytes in memory or for a descriptor read
 * in chunks. Both routes feed a local Hasher and finish with its hex text, so calls share no
 * state.
 */
#include "security/sha256.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "common/os_error.h"
#include "common/read_all.h"

namespace brindlow::security {
namespace {

struct MdCtxDeleter { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };

class Hasher {
 public:
  Hasher() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
  void update(const void* data, std::size_t n) { EVP_DigestUpdate(ctx_.get(), data, n); }
  // Finalises the context, so call it once, after the last update.
  std::string hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest, &length);
    static const char* DIGITS = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
      // The high half of the byte comes first: 0xAF gives "af". The 32 digest bytes make 64
      // digits.
      out += DIGITS[digest[i] >> 4];
      out += DIGITS[digest[i] & 0xF];
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx_;
};

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  Hasher h;
  h.update(bytes.data(), bytes.size());
  return h.hex();
}

Result<std::string> sha256_hex_of_fd(int fd) {
  Hasher h;
  const int failed = read_chunks(fd, [&](std::string_view chunk) {
    h.update(chunk.data(), chunk.size());
    return true;
  });
  // A failed read discards the partial hash, so a digest is returned only for input read without
  // error.
  if (failed != 0) return err(os_error_message(failed));
  return h.hex();
}

}  // namespace brindlow::security
