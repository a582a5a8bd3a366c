// The diarisation model's digest checks and file names.
#include "managers/diarization_model.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace brindlow::managers {
namespace {

namespace fs = std::filesystem;

// SHA-256 of "abc".
constexpr const char* ABC_SHA256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The mismatch message carries both digests in full: the expected one as the caller passed it,
// then the computed one in lower case.
TEST(DiarizationModelCheck, DigestsCompareAsLowerCaseHexText) {
  EXPECT_TRUE(verify_sortformer_model_bytes("abc", ABC_SHA256).is_ok());
  auto other = verify_sortformer_model_bytes("abd", ABC_SHA256);
  ASSERT_TRUE(other.is_err());
  EXPECT_EQ(other.error(), std::string("Diarization model SHA-256 mismatch: expected ") + ABC_SHA256 +
                               ", got a52d159f262b2c6ddb724a61840befc36eb30c88877a4030b65cbe86298449c9");
  // Upper-case digits are a different text.
  std::string upper = ABC_SHA256;
  // std::toupper is undefined for negative values other than EOF, so each char goes through
  // unsigned char first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(verify_sortformer_model_bytes("abc", upper).is_err());
  // The build's own digest is the placeholder here, which nothing matches.
  EXPECT_EQ(default_sortformer_model_sha256(), PLACEHOLDER_SHA256);
  EXPECT_TRUE(verify_sortformer_model_bytes("").is_err());
}

TEST(DiarizationModelCheck, FilesAreReadWholeAndAMissingOneNamesTheCause) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "model.onnx";
  testing::write_file(file, "abc");
  EXPECT_TRUE(verify_sortformer_model_file(file, ABC_SHA256).is_ok());
  // 3 << 20 is 3,145,728 bytes, so the same path now holds 3 MiB of other data; the check has to
  // read the file again and cannot reuse its earlier success.
  testing::write_file(file, std::string(3 << 20, 'z'));
  EXPECT_TRUE(verify_sortformer_model_file(file, ABC_SHA256).is_err());
  // The error ends in the system's own text for the cause and leaves the path out.
  auto missing = verify_sortformer_model_file(dir.path() / "absent.onnx", ABC_SHA256);
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error(), "Failed to read diarization model for verification: No such file or directory");
}

TEST(DiarizationModelCheck, TheDownloadNameSitsBesideTheModel) {
  const fs::path model = sortformer_model_path("/data/app");
  EXPECT_EQ(model, fs::path("/data/app/diar_sortformer_4spk_v2.onnx"));
  // The suffix is added to the whole file name, so ".onnx" stays in place before it.
  EXPECT_EQ(sortformer_download_path(model), fs::path("/data/app/diar_sortformer_4spk_v2.onnx.download"));
  // rfind with position 0 can match only at the start, which makes this a prefix test: 0 on a
  // match, npos otherwise.
  EXPECT_EQ(default_sortformer_model_url().rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace brindlow::managers
