#include <gtest/gtest.h>

#include "speech/parakeet/parakeet_tdt.h"
#include "standin_folder.h"
#include "support/temp_dir.h"

namespace brindlow::speech::parakeet::parakeet_tdt {
namespace {

namespace fs = std::filesystem;
using brindlow::testing::TempDir;
using brindlow::testing::write_file;
using testing::make_model_folder;

class ModelFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::use_test_runtime(); }
  TempDir dir_;
};

TEST_F(ModelFolderTest, StandInFolderLoadsWithItsSettings) {
  auto folder = make_model_folder(dir_);
  auto tdt = ParakeetTDT::from_folder(folder, 2, dir_.path() / "cache");
  // ASSERT rather than EXPECT, because the lines below dereference tdt, which holds a value only
  // on success.
  ASSERT_TRUE(tdt.is_ok()) << tdt.error().text();
  EXPECT_EQ(tdt->model.vocab_size(), testing::VOCAB);
  EXPECT_EQ(tdt->feature_size, 128u);
  EXPECT_EQ(tdt->hop_length, 160u);
  EXPECT_EQ(tdt->sampling_rate, 16000u);
  EXPECT_TRUE(tdt->boosted_token_ids.empty());
  EXPECT_FALSE(tdt->tokenizer.has_value());
  // With a cache directory given, loading leaves two files for each of the three models: the
  // optimised model and a companion with ".data" appended to the full name.
  for (const char* cached : {"encoder-model_cpu.opt.onnx", "decoder_joint-model_cpu.opt.onnx", "nemo128_cpu.opt.onnx"}) {
    EXPECT_TRUE(fs::exists(dir_.path() / "cache" / cached)) << cached;
    EXPECT_TRUE(fs::exists(dir_.path() / "cache" / (std::string(cached) + ".data"))) << cached;
  }
}

TEST_F(ModelFolderTest, EveryMissingOrBrokenPartHasItsMessage) {
  // The SentencePiece word-boundary mark as UTF-8 bytes. With it the "unk last" vocabulary has a
  // word-boundary token, so its final entry is the only thing left to reject.
  const std::string W = "\xE2\x96\x81";
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::string vocab;  // empty: the stand-in vocabulary
    std::string message;  // "{}" stands for the folder
  } cases[] = {
      {"no vocab", {}, "-", "Config error: vocab.txt not found in {}"},
      {"bad id", {}, "a 0\nb x\n", "Config error: Invalid token ID in vocab: invalid digit found in string"},
      {"unk last", {}, W + "a 0\n<unk> 1\n",
       "Config error: TDT blank token must be the final vocab entry, got '<unk>' at id 1"},
      {"only blank", {}, "<blk> 0\n", "Config error: TDT vocabulary has no SentencePiece word-boundary tokens"},
      {"no encoder", {{"encoder-model.onnx", ""}}, "", "Config error: No encoder model found in {}"},
      {"no decoder", {{"decoder_joint-model.onnx", ""}}, "", "Config error: No decoder_joint model found in {}"},
      {"decoder only found by scan",
       {{"decoder_joint-model.onnx", ""}, {"decoder_joint-fp16.onnx", "decoder_joint-model.onnx"}},
       "",
       "Config error: No decoder_joint model found in {}"},
      {"wrong output width", {{"decoder_joint-model.onnx", "decoder_joint_v6.onnx"}}, "",
       "Config error: decoder_joint output dimension mismatch in {}/decoder_joint-model.onnx: expected vocab_size "
       "+ 5 = 21, got 22"},
      {"no extractor", {{"nemo128.onnx", ""}}, "",
       "Config error: required Parakeet feature extractor nemo128.onnx not found in {}"},
      {"empty tokenizer", {}, "", "Tokenizer error: Failed to load tokenizer: "},
  };
  for (const auto& c : cases) {
    // A fresh directory per case keeps the files of one case from satisfying the lookups of the
    // next.
    TempDir dir;
    auto folder = make_model_folder(dir, c.files, c.vocab.empty() || c.vocab == "-" ? testing::standin_vocab_text()
                                                                                      : c.vocab);
    if (c.vocab == "-") fs::remove(folder / "vocab.txt");
    if (std::string(c.what) == "empty tokenizer") write_file(folder / "tokenizer.json", "");
    auto tdt = ParakeetTDT::from_folder(folder, 1, std::nullopt);
    ASSERT_TRUE(tdt.is_err()) << c.what;
    std::string expected = c.message;
    // The folder path is known only at run time, so it is filled in here. The tokenizer message
    // has no "{}" and stays as it is.
    if (auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, folder.string());
    if (std::string(c.what) == "empty tokenizer") {
      // rfind with position 0 can match only at the start, which makes this a prefix test. The
      // text after the prefix is the parser's own and is not pinned down.
      EXPECT_EQ(tdt.error().text().rfind(expected, 0), 0u) << tdt.error().text();
    } else {
      EXPECT_EQ(tdt.error().text(), expected) << c.what;
    }
  }
}

TEST_F(ModelFolderTest, NotADirectoryAndBrokenModelFiles) {
  write_file(dir_ / "file", "x");
  auto not_dir = ParakeetTDT::from_folder(dir_ / "file", 1, std::nullopt);
  ASSERT_TRUE(not_dir.is_err());
  EXPECT_EQ(not_dir.error().text(), "Config error: TDT model path must be a directory: " + (dir_ / "file").string());

  TempDir a;
  // An encoder that cannot be loaded keeps the ONNX Runtime error kind, unlike the extractor
  // below, whose failure is wrapped in a Config error that names the file.
  auto broken_encoder = ParakeetTDT::from_folder(make_model_folder(a, {{"encoder-model.onnx", "garbage.onnx"}}), 1,
                                                 std::nullopt);
  ASSERT_TRUE(broken_encoder.is_err());
  EXPECT_EQ(broken_encoder.error().kind(), ErrorKind::Ort);

  TempDir b;
  auto folder = make_model_folder(b, {{"nemo128.onnx", "garbage.onnx"}});
  auto broken_extractor = ParakeetTDT::from_folder(folder, 1, std::nullopt);
  ASSERT_TRUE(broken_extractor.is_err());
  const std::string prefix = "Config error: required Parakeet feature extractor " + (folder / "nemo128.onnx").string() +
                             " failed to load: ONNX Runtime error: ";
  EXPECT_EQ(broken_extractor.error().text().rfind(prefix, 0), 0u) << broken_extractor.error().text();
}

TEST_F(ModelFolderTest, EncoderDiscoveryPrefersFixedNamesThenScans) {
  using model_tdt::ParakeetTDTModel;
  // The first two cases fix the preference: encoder-model.onnx, then encoder.onnx, ahead of the
  // int8 file. The last case holds near misses, with a wrong ending, a wrong beginning and no
  // extension, and none of them counts as an encoder.
  struct Case {
    std::vector<std::string> present;
    std::string found;  // empty: none
  } cases[] = {
      {{"encoder.onnx", "encoder-model.int8.onnx", "encoder-model.onnx"}, "encoder-model.onnx"},
      {{"encoder-model.int8.onnx", "encoder.onnx"}, "encoder.onnx"},
      {{"encoder-fp16.onnx", "readme.txt"}, "encoder-fp16.onnx"},
      {{"encoder.onnx.bak", "my-encoder.onnx", "encoder"}, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Empty files are enough, because discovery goes by name and leaves the content to the later
    // load.
    for (const auto& name : c.present) write_file(dir / name, "");
    auto found = ParakeetTDTModel::find_encoder(dir.path());
    if (c.found.empty()) {
      ASSERT_TRUE(found.is_err());
      EXPECT_EQ(found.error().text(), "Config error: No encoder model found in " + dir.path().string());
    } else {
      ASSERT_TRUE(found.is_ok()) << c.found;
      EXPECT_EQ(found->filename(), c.found);
    }
  }
  TempDir d;
  for (const char* name : {"decoder-model.onnx", "decoder_joint.onnx", "decoder_joint-model.int8.onnx"})
    write_file(d / name, "");
  EXPECT_EQ(ParakeetTDTModel::find_decoder_joint(d.path())->filename(), "decoder_joint-model.int8.onnx");
}

TEST_F(ModelFolderTest, FolderWithScannedEncoderAndTokenizerLoads) {
  // Without the fixed encoder name, the load has to go through the directory scan and still
  // succeed.
  auto folder = make_model_folder(dir_, {{"encoder-model.onnx", ""}, {"encoder-fp16.onnx", "encoder-model.onnx"}});
  write_file(folder / "tokenizer.json",
             R"({"model":{"type":"Unigram"},"pre_tokenizer":{"type":"Split","pattern":{"Regex":"\\s+"}}})");
  auto tdt = ParakeetTDT::from_folder(folder, 1, std::nullopt);
  ASSERT_TRUE(tdt.is_ok()) << tdt.error().text();
  ASSERT_TRUE(tdt->tokenizer.has_value());
  EXPECT_EQ(tdt->tokenizer->model_type(), "Unigram");
}

TEST(ParakeetDeclaredShapes, DecoderOutputAndEncoderDims) {
  using execution::DeclaredValue;
  using model_tdt::ParakeetTDTModel;
  // The width is the last dimension of the value named "outputs", here 21. A dimension of -1 is
  // ONNX Runtime's mark for a size not fixed in the model, so it gives no answer, as do an empty
  // shape, another name or a false second field.
  EXPECT_EQ(ParakeetTDTModel::expected_decoder_output_dim({{"outputs", true, {1, 1, 1, 21}}}), 21);
  EXPECT_EQ(ParakeetTDTModel::expected_decoder_output_dim({{"outputs", true, {1, -1}}}), std::nullopt);
  EXPECT_EQ(ParakeetTDTModel::expected_decoder_output_dim({{"outputs", true, {}}}), std::nullopt);
  EXPECT_EQ(ParakeetTDTModel::expected_decoder_output_dim({{"outputs", false, {21}}}), std::nullopt);
  EXPECT_EQ(ParakeetTDTModel::expected_decoder_output_dim({{"logits", true, {21}}}), std::nullopt);
  // The encoder width is the dimension at index 1, so {1, 1024, 1} gives 1024 and a shape with a
  // single dimension gives nothing.
  EXPECT_EQ(ParakeetTDTModel::expected_encoder_dim({{"encoder_outputs", true, {1, 1024, 1}}}), 1024);
  EXPECT_EQ(ParakeetTDTModel::expected_encoder_dim({{"encoder_outputs", true, {1}}}), std::nullopt);
  EXPECT_EQ(ParakeetTDTModel::expected_encoder_dim({{"encoder_outputs", true, {1, -1, 1}}}), std::nullopt);
}

}  // namespace
}  // namespace brindlow::speech::parakeet::parakeet_tdt
