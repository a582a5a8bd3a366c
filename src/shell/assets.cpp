/*
 * Looks up the web files built into the program by request path and unpacks them on demand. read()
 * finds the entry through find(), which trims the path first, then has brotli_decompress() fill a
 * buffer of the recorded size. The table borrows the path and data pointers of its entries, so
 * what they point to must outlive it.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

namespace brindlow::shell {

namespace {
std::string_view normalise(std::string_view path) {
  // "/desktop/index.html?v=1#top" becomes "desktop/index.html"; the result is a view into the
  // caller's text.
  auto cut = path.find_first_of("?#");
  if (cut != std::string_view::npos) path = path.substr(0, cut);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path;
}
}  // namespace

void AssetTable::add(std::span<const EmbeddedAsset> assets) {
  for (const auto& asset : assets) {
    // find() compares stored paths as written, so they must already be in trimmed form. A repeat
    // within one span is dropped too.
    if (!find(asset.path)) assets_.push_back(asset);
  }
}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
  path = normalise(path);
  for (const auto& asset : assets_) {
    // Points into assets_, so a later add() may leave it dangling.
    if (path == asset.path) return &asset;
  }
  return nullptr;
}

std::vector<std::string> AssetTable::paths() const {
  std::vector<std::string> paths;
  for (const auto& asset : assets_) paths.emplace_back(asset.path);
  return paths;
}

Result<std::string> AssetTable::read(std::string_view path) const {
  const EmbeddedAsset* asset = find(path);
  if (!asset) return err("asset not found: " + std::string(normalise(path)));
  auto bytes = brotli_decompress(asset->data, asset->size, asset->original_size);
  if (bytes.is_err()) return err("asset " + std::string(asset->path) + " is damaged");
  return bytes;
}

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t original_size) {
  std::string out(original_size, '\0');
  std::size_t decoded = original_size;
  // An empty file compresses to a stream that still decodes to zero bytes;
  // the decoder wants a non-null output pointer either way.
  char scratch = 0;
  auto* target = reinterpret_cast<uint8_t*>(original_size ? out.data() : &scratch);
  // `decoded` goes in as the buffer's capacity and comes back as the bytes written; a stream that
  // ends short still succeeds, and only the comparison catches it.
  if (BrotliDecoderDecompress(size, data, &decoded, target) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != original_size) {
    return err("brotli stream is damaged");
  }
  return out;
}

}  // namespace brindlow::shell
