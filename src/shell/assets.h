#pragma once
// The web assets built into the executable: each file brotli-compressed at
// build time, found by its application path ("desktop/index.html").
//
// Thread-safety: an AssetTable is immutable once built; lookups and
// decompression may run on any thread.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace brindlow::shell {

struct EmbeddedAsset {
  const char* path;       // application path, no leading slash
  const char* mime_type;  // "text/html", ...
  const unsigned char* data;  // brotli stream
  std::size_t size;           // bytes of `data`
  std::size_t original_size;  // bytes once decompressed
};

class AssetTable {
 public:
  AssetTable() = default;
  // Later tables do not replace a path an earlier one already holds.
  void add(std::span<const EmbeddedAsset> assets);

  // nullptr when no asset has this path. A leading "/" and a query or
  // fragment ("?x", "#y") are not part of the path.
  const EmbeddedAsset* find(std::string_view path) const;
  std::vector<std::string> paths() const;

  // The asset's bytes. Errors: "asset not found: <path>" or the decoder's
  // failure "asset <path> is damaged".
  Result<std::string> read(std::string_view path) const;

 private:
  std::vector<EmbeddedAsset> assets_;
};

// Decompresses one brotli stream whose decoded size is known.
Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t original_size);

}  // namespace brindlow::shell
