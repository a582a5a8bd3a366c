/*
 * Checks how ONNX Runtime sessions are built and cached, along with error texts, cache file names
 * and thread counts. CacheTest gives a test its own model copy and cache path, and tells which
 * file a session came from by the name of its first input. Freshness is steered by setting
 * modification times, so nothing waits for a real clock. The first-load cases run in child
 * processes, where no runtime is loaded yet, and answer through stderr and the exit code.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "parakeet/error.h"
#include "parakeet/execution.h"
#include "parakeet/parakeet_tdt.h"
#include "standin_folder.h"
#include "support/temp_dir.h"

namespace brindlow::parakeet::execution {
namespace {

namespace fs = std::filesystem;
using brindlow::testing::TempDir;
using brindlow::testing::read_file;
using brindlow::testing::write_file;

// The debug form puts the message in quotes and escapes the quotes inside it; the plain form
// leaves it as it is. For an I/O error both forms carry the error code's own message.
TEST(ParakeetError, TextAndDebugForms) {
  struct Case {
    Error error;
    std::string text;
    std::string debug;
  } cases[] = {
      {Error::config("x"), "Config error: x", "Config(\"x\")"},
      {Error::io(std::make_error_code(std::errc::no_such_file_or_directory)), "IO error: No such file or directory",
       "Io(\"No such file or directory\")"},
      {Error::ort("bad graph"), "ONNX Runtime error: bad graph", "Ort(\"bad graph\")"},
      {Error::audio("a \"b\""), "Audio processing error: a \"b\"", "Audio(\"a \\\"b\\\"\")"},
      {Error::model("m"), "Model error: m", "Model(\"m\")"},
      {Error::tokenizer("t"), "Tokenizer error: t", "Tokenizer(\"t\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.text(), c.text);
    EXPECT_EQ(c.error.debug_text(), c.debug);
  }
  Outcome<int> failed = Error::model("m");
  auto as_result = std::move(failed).into_result();
  ASSERT_TRUE(as_result.is_err());
  EXPECT_EQ(as_result.error(), "Model error: m");
}

// Only the last extension is dropped, so encoder-model.int8.onnx keeps its .int8 and does not
// share a cache file with encoder-model.onnx. A path ending in a slash or in .. has no usable file
// name; its stem is empty, which leaves _cpu.opt.ort.
TEST(ParakeetSession, CacheFileNames) {
  struct Case {
    const char* model;
    const char* cache;
  } cases[] = {
      {"/m/encoder-model.onnx", "encoder-model_cpu.opt.ort"},
      {"/m/encoder-model.int8.onnx", "encoder-model.int8_cpu.opt.ort"},
      {"/m/encoder", "encoder_cpu.opt.ort"},
      {"/m/..", "_cpu.opt.ort"},
      {"/m/", "_cpu.opt.ort"},
  };
  for (const auto& c : cases) EXPECT_EQ(cache_file_name(c.model, ExecutionProvider::Cpu), c.cache) << c.model;
}

// Zero is what std::thread::hardware_concurrency returns when the count is unknown, and it maps to
// 4. Other counts pass through up to 8, so 64 gives 8.
TEST(ParakeetSession, ThreadCountIsCappedWithAFallback) {
  EXPECT_EQ(recogniser_thread_count(0u), 4u);
  EXPECT_EQ(recogniser_thread_count(2u), 2u);
  EXPECT_EQ(recogniser_thread_count(8u), 8u);
  EXPECT_EQ(recogniser_thread_count(64u), 8u);
  EXPECT_GE(recogniser_thread_count(), 1u);
  EXPECT_LE(recogniser_thread_count(), 8u);
}

// Holds a private model copy, whose modification time tests may change, and the cache path that
// belongs to it. SetUp creates no cache file, so a test starts from a miss unless it plants one.
class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_test_runtime();
    model_ = dir_ / "models" / "encoder-model.onnx";
    fs::create_directories(model_.parent_path());
    fs::copy_file(testing::standin("encoder-model.onnx"), model_);
    cache_dir_ = dir_ / "cache" / "parakeet" / "model-id";
    // Must equal what cache_file_name gives for this model, or build_session would not see a
    // planted file.
    cache_ = cache_dir_ / "encoder-model_cpu.opt.ort";
  }

  static timespec mtime(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mtim;
  }
  static void set_mtime(const fs::path& p, timespec t) {
    timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  }
  static std::string first_input(const Session& s) { return s.inputs().empty() ? "" : s.inputs()[0].name; }

  // A valid optimised file of a different model, so a session built from
  // the cache is told apart from one built from the model file.
  void plant_foreign_cache(timespec time) {
    ModelConfig config;
    TempDir other;
    // The other model is copied under the name encoder-model.onnx because the cache name comes
    // from the model's stem. The optimised file it produces then already has the name the test
    // needs.
    fs::copy_file(fs::path(BRINDLOW_TEST_MODELS_DIR) / "trivial.onnx", other / "encoder-model.onnx");
    ASSERT_TRUE(config.build_session(other / "encoder-model.onnx", other.path() / "c").is_ok());
    fs::create_directories(cache_dir_);
    fs::copy_file(other / "c/encoder-model_cpu.opt.ort", cache_, fs::copy_options::overwrite_existing);
    // Comes last, since copying the file would give it a new modification time.
    set_mtime(cache_, time);
  }

  TempDir dir_;
  fs::path model_, cache_dir_, cache_;
  ModelConfig config_;
};

// With no cache file, build_session creates the missing parent folders itself and hands ONNX
// Runtime the cache path, so the optimised model is written during the same load.
TEST_F(CacheTest, MissWritesTheOptimisedModelIntoNewFolders) {
  auto session = config_.build_session(model_, cache_dir_);
  ASSERT_TRUE(session.is_ok()) << session.error().text();
  EXPECT_EQ(first_input(*session), "audio_signal");
  EXPECT_TRUE(fs::is_regular_file(cache_));
  EXPECT_GT(fs::file_size(cache_), 0u);

  // The second load comes from the cache and leaves it as it was.
  const auto written = mtime(cache_);
  auto again = config_.build_session(model_, cache_dir_);
  ASSERT_TRUE(again.is_ok()) << again.error().text();
  EXPECT_EQ(first_input(*again), "audio_signal");
  EXPECT_EQ(mtime(cache_).tv_sec, written.tv_sec);
  EXPECT_EQ(mtime(cache_).tv_nsec, written.tv_nsec);
}

// The freshness check is strictly older-than: a cache at 500 ns equals the model's time and is
// loaded, while one at 499 ns is deleted and built anew from the model.
TEST_F(CacheTest, CacheAsOldAsTheModelIsUsedAndOneNanosecondOlderIsRebuilt) {
  const timespec model_time{1'700'000'000, 500};
  set_mtime(model_, model_time);

  plant_foreign_cache(model_time);
  auto hit = config_.build_session(model_, cache_dir_);
  ASSERT_TRUE(hit.is_ok()) << hit.error().text();
  EXPECT_EQ(first_input(*hit), "x");

  plant_foreign_cache({model_time.tv_sec, model_time.tv_nsec - 1});
  auto rebuilt = config_.build_session(model_, cache_dir_);
  ASSERT_TRUE(rebuilt.is_ok()) << rebuilt.error().text();
  EXPECT_EQ(first_input(*rebuilt), "audio_signal");
  EXPECT_GT(mtime(cache_).tv_sec, model_time.tv_sec);
}

TEST_F(CacheTest, CorruptFreshCacheIsDeletedAndRebuilt) {
  write_file(cache_, "not an optimised model");
  // 100 seconds newer than the model, so the time check passes and it takes a failed load to have
  // the file removed and rebuilt.
  set_mtime(cache_, {mtime(model_).tv_sec + 100, 0});
  auto session = config_.build_session(model_, cache_dir_);
  ASSERT_TRUE(session.is_ok()) << session.error().text();
  EXPECT_EQ(first_input(*session), "audio_signal");
  EXPECT_NE(read_file(cache_), "not an optimised model");
  EXPECT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
}

TEST_F(CacheTest, WithoutCacheFolderNothingIsWritten) {
  auto session = config_.build_session(model_, std::nullopt);
  ASSERT_TRUE(session.is_ok()) << session.error().text();
  std::size_t entries = 0;
  for (auto& e : fs::recursive_directory_iterator(dir_.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2u);  // models/ and the model file
}

TEST_F(CacheTest, BrokenModelFailsAsOrtWithAndWithoutCache) {
  const auto garbage = dir_ / "models" / "garbage.onnx";
  fs::copy_file(testing::standin("garbage.onnx"), garbage);
  for (const auto& cache : {std::optional<fs::path>{}, std::optional<fs::path>{cache_dir_}}) {
    auto session = config_.build_session(garbage, cache);
    ASSERT_TRUE(session.is_err());
    EXPECT_EQ(session.error().kind(), ErrorKind::Ort);
    EXPECT_EQ(session.error().text().rfind("ONNX Runtime error: ", 0), 0u) << session.error().text();
  }
  // A missing model file is reported as Ort rather than Io, since opening it is left to ONNX
  // Runtime.
  auto missing = config_.build_session(dir_ / "nope.onnx", std::nullopt);
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Ort);
}

enum class Runtime { Real, Missing, NotALibrary };
enum class Via { Session, CachedSession, ModelFolder };

// Runs in a child: the process's first model load, with nothing having
// loaded the runtime before it. Prints "loaded" or the error's text.
[[noreturn]] void first_model_load(Runtime runtime, Via via) {
  // Declared outside the block so that the temporary folder and the sessions are destroyed before
  // _Exit, which runs no destructors.
  int code = 0;
  {
    TempDir dir;
    std::string library = BRINDLOW_ORT_LIBRARY;
    if (runtime == Runtime::Missing) library = "/nonexistent/brindlow-runtime/libonnxruntime.so.1";
    if (runtime == Runtime::NotALibrary) {
      library = (dir / "libonnxruntime.so.1").string();
      write_file(library, "not a shared library");
    }
    // Must come before the first model load, because the library is loaded once and a later change
    // would have no effect.
    setenv(ORT_DYLIB_PATH_ENV, library.c_str(), 1);
    std::optional<Error> error;
    if (via == Via::ModelFolder) {
      auto tdt = parakeet_tdt::ParakeetTDT::from_folder(testing::make_model_folder(dir), 1, std::nullopt);
      if (tdt.is_err()) error = std::move(tdt).take_error();
    } else {
      const auto cache = via == Via::CachedSession ? std::optional<fs::path>(dir / "cache") : std::nullopt;
      auto session = ModelConfig{}.build_session(testing::standin("encoder-model.onnx"), cache);
      if (session.is_err()) error = std::move(session).take_error();
    }
    std::fprintf(stderr, "%s\n", error ? error->text().c_str() : "loaded");
    code = error ? 3 : 0;
  }
  // _Exit need not flush streams, and the parent matches its pattern against this output.
  std::fflush(stderr);
  std::_Exit(code);
}

// The runtime is loaded once per process and stays loaded, so each case
// runs in a child that re-executes this test alone.
TEST(ParakeetFirstLoad, LoadsTheRuntimeItselfAndReportsAMissingOneAsOrt) {
  // The "fast" style merely forks, so the child would inherit a runtime that earlier tests in this
  // process had loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    Runtime runtime;
    Via via;
    int code;
    const char* output;
  } cases[] = {
      {Runtime::Real, Via::Session, 0, "^loaded"},
      {Runtime::Real, Via::CachedSession, 0, "^loaded"},
      {Runtime::Real, Via::ModelFolder, 0, "^loaded"},
      {Runtime::Missing, Via::Session, 3,
       "^ONNX Runtime error: Failed to load ONNX Runtime library /nonexistent/brindlow-runtime/libonnxruntime\\.so\\.1: "},
      {Runtime::Missing, Via::CachedSession, 3, "^ONNX Runtime error: Failed to load ONNX Runtime library "},
      {Runtime::Missing, Via::ModelFolder, 3, "^ONNX Runtime error: Failed to load ONNX Runtime library "},
      {Runtime::NotALibrary, Via::Session, 3, "^ONNX Runtime error: Failed to load ONNX Runtime library .*libonnxruntime"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(first_model_load(c.runtime, c.via), ::testing::ExitedWithCode(c.code), c.output)
        << "runtime " << static_cast<int>(c.runtime) << " via " << static_cast<int>(c.via);
  }
}

}  // namespace
}  // namespace brindlow::parakeet::execution
