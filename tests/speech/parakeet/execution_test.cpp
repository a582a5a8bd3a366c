#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <array>

#include "speech/parakeet/error.h"
#include "speech/parakeet/execution.h"
#include "speech/parakeet/execution_ort.h"
#include "speech/parakeet/features.h"
#include "speech/parakeet/parakeet_tdt.h"
#include "standin_folder.h"
#include "support/build_paths.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/unprivileged_thread.h"

namespace brindlow::speech::parakeet::execution {
namespace {

namespace fs = std::filesystem;
using brindlow::testing::TempDir;
using brindlow::testing::read_file;
using brindlow::testing::write_file;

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

TEST(ParakeetSession, CacheFileNames) {
  struct Case {
    const char* model;
    const char* cache;
  } cases[] = {
      {"/m/encoder-model.onnx", "encoder-model_cpu.opt.onnx"},
      {"/m/encoder-model.int8.onnx", "encoder-model.int8_cpu.opt.onnx"},
      {"/m/encoder", "encoder_cpu.opt.onnx"},
      {"/m/..", "_cpu.opt.onnx"},
      {"/m/", "_cpu.opt.onnx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cache_file_name(c.model, ExecutionProvider::Cpu), c.cache) << c.model;
    EXPECT_EQ(cache_weights_file_name(c.model, ExecutionProvider::Cpu), std::string(c.cache) + ".data") << c.model;
  }
}

TEST(ParakeetSession, ThreadCountIsCappedWithAFallback) {
  EXPECT_EQ(recogniser_thread_count(0u), 4u);
  EXPECT_EQ(recogniser_thread_count(2u), 2u);
  EXPECT_EQ(recogniser_thread_count(8u), 8u);
  EXPECT_EQ(recogniser_thread_count(64u), 8u);
  EXPECT_GE(recogniser_thread_count(), 1u);
  EXPECT_LE(recogniser_thread_count(), 8u);
}

std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The recogniser's three sessions never run at once: at its width they
// share the process's one pool and add no thread of their own, while a
// session of another width (the diariser's, beside it in a meeting import)
// still gets its own.
// A process held to fewer processors than the machine has (a container's
// cores, a taskset) gets threads for those it may use, not for the machine.
TEST(ParakeetSession, ThreadCountFollowsTheProcessorsThisProcessMayUse) {
  cpu_set_t saved;
  CPU_ZERO(&saved);
  ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
  const int allowed = CPU_COUNT(&saved);
  EXPECT_EQ(usable_processors(), static_cast<unsigned>(allowed));
  if (allowed < 2) GTEST_SKIP() << "one processor: nothing to hold the thread to";
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  for (int count : {1, 2}) {
    if (count > allowed) continue;
    cpu_set_t held;
    CPU_ZERO(&held);
    for (int cpu = first, added = 0; added < count; ++cpu) {
      if (!CPU_ISSET(cpu, &saved)) continue;
      CPU_SET(cpu, &held);
      ++added;
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof held, &held), 0);
    EXPECT_EQ(usable_processors(), static_cast<unsigned>(count));
    EXPECT_EQ(recogniser_thread_count(), static_cast<std::size_t>(count));
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
}

TEST(ParakeetSession, SessionsAtTheRecognisersWidthShareOneThreadPool) {
  testing::use_test_runtime();
  const std::size_t width = shared_pool_threads();
  if (width < 2) GTEST_SKIP() << "one processor: no session has pool threads to share";
  ASSERT_TRUE(ort_env().is_ok());
  const std::size_t before = thread_count();
  ModelConfig shared;
  shared.intra_threads = width;
  std::vector<Session> sessions;
  for (const char* name : {"encoder-model.onnx", "decoder_joint-model.onnx", "nemo128.onnx"}) {
    auto session = shared.build_session(testing::standin(name), std::nullopt);
    ASSERT_TRUE(session.is_ok()) << name << ": " << session.error().text();
    sessions.push_back(std::move(*session));
  }
  EXPECT_EQ(thread_count(), before);
  ModelConfig apart;
  apart.intra_threads = width == 2 ? 3 : 2;
  auto own = apart.build_session(testing::standin("encoder-model.onnx"), std::nullopt);
  ASSERT_TRUE(own.is_ok()) << own.error().text();
  EXPECT_EQ(thread_count(), before + apart.intra_threads - 1);
}

// Heap in use, mapped blocks too (a large buffer is a mapping of its own).
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A run's buffers go back as it ends, from a session built from the model
// file and from the optimised copy alike: an arena the runtime grew at the
// first runs (1 MiB, then as much again at each larger peak) stayed for as
// long as the model was loaded.
TEST(ParakeetSession, ARunKeepsNoneOfItsBuffers) {
  testing::use_test_runtime();
  TempDir dir;
  const fs::path model = dir.path() / "nemo128.onnx";
  fs::copy_file(testing::standin("nemo128.onnx"), model);
  ModelConfig config;
  // Saved, then the saved copy loaded on its own: both ways to a session.
  for (const char* load : {"from the model file", "from the optimised copy"}) {
    auto session = config.build_session(model, dir.path() / "cache");
    ASSERT_TRUE(session.is_ok()) << load << ": " << session.error().text();
    const std::size_t before = heap_in_use();
    // 10 s, then 30 s: each a peak the last did not reach.
    for (const std::size_t seconds : {10u, 30u}) {
      auto features = features::extract_features(*session, 128, std::vector<float>(seconds * 16000, 0.25f));
      ASSERT_TRUE(features.is_ok()) << load << ": " << features.error().text();
    }
    const std::size_t after = heap_in_use();
    EXPECT_LT(after, before + 512 * 1024) << load << ": " << (after - before) << " bytes kept after the runs";
  }
}

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_test_runtime();
    model_ = dir_ / "models" / "encoder-model.onnx";
    fs::create_directories(model_.parent_path());
    fs::copy_file(testing::standin("encoder-model.onnx"), model_);
    cache_dir_ = dir_ / "cache" / "parakeet" / "model-id";
    cache_ = cache_dir_ / "encoder-model_cpu.opt.onnx";
    weights_ = cache_dir_ / "encoder-model_cpu.opt.onnx.data";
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

  TempDir dir_;
  fs::path model_, cache_dir_, cache_, weights_;
  ModelConfig config_;
};

TEST_F(CacheTest, MissWritesTheOptimisedModelIntoNewFolders) {
  auto session = config_.build_session(model_, cache_dir_);
  ASSERT_TRUE(session.is_ok()) << session.error().text();
  EXPECT_EQ(first_input(*session), "audio_signal");
  EXPECT_TRUE(fs::is_regular_file(cache_));
  EXPECT_GT(fs::file_size(cache_), 0u);
  EXPECT_TRUE(fs::is_regular_file(weights_));

  // The second load comes from the cache and leaves it as it was.
  const auto written = mtime(cache_);
  auto again = config_.build_session(model_, cache_dir_);
  ASSERT_TRUE(again.is_ok()) << again.error().text();
  EXPECT_EQ(first_input(*again), "audio_signal");
  EXPECT_EQ(mtime(cache_).tv_sec, written.tv_sec);
  EXPECT_EQ(mtime(cache_).tv_nsec, written.tv_nsec);
}

// Counts the opens of one file while it is watched; given a name, of the
// file of that name in the folder `watched`, one that may not exist yet.
class OpenCounter {
 public:
  explicit OpenCounter(const fs::path& watched, std::string name = {})
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
    // The closes are watched too: the kernel folds an event into an
    // identical one still unread, so opens only count apart between them.
    if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, watched.c_str(), IN_OPEN | IN_CLOSE);
  }
  ~OpenCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ready() const { return fd_ >= 0 && watch_ >= 0; }
  // The opens since the last call.
  int take() {
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_OPEN) && (name_.empty() || (event->len > 0 && name_ == event->name))) ++opens;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opens;
  }

 private:
  int fd_;
  std::string name_;
  int watch_ = -1;
};

// The session that saved the cache held what it read of the model file
// beside the graph it ran; a miss answers with the session of the saved file.
TEST_F(CacheTest, AMissAnswersWithTheSessionOfTheSavedFile) {
  fs::create_directories(cache_dir_);
  OpenCounter reads(cache_dir_, cache_.filename().string());
  ASSERT_TRUE(reads.ready());
  auto session = config_.build_session(model_, cache_dir_);
  ASSERT_TRUE(session.is_ok()) << session.error().text();
  EXPECT_EQ(first_input(*session), "audio_signal");
  // The save writes a temporary name, so opens under the final one are loads.
  EXPECT_GE(reads.take(), 1) << "the saving session was kept";
}

// Extraction restores an archive's dates, so a replaced encoder can look
// older than its cache: what it was built from decides, not the dates.
TEST_F(CacheTest, ACacheServesOnlyTheModelFileItWasBuiltFrom) {
  const fs::path other = fs::path(BRINDLOW_TEST_MODELS_DIR) / "trivial.onnx";  // first input "x"
  struct Case {
    const char* name;
    std::function<void()> replace;
  };
  const std::vector<Case> cases{
      {"rewritten in place and dated 2001",
       [&] {
         fs::copy_file(other, model_, fs::copy_options::overwrite_existing);
         set_mtime(model_, {978'307'200, 0});
       }},
      {"renamed over with the old model's modification time",
       [&] {
         const timespec old_time = mtime(model_);
         fs::copy_file(other, dir_ / "models" / "new.onnx");
         set_mtime(dir_ / "models" / "new.onnx", old_time);
         fs::rename(dir_ / "models" / "new.onnx", model_);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(testing::standin("encoder-model.onnx"), model_, fs::copy_options::overwrite_existing);
    auto first = config_.build_session(model_, cache_dir_);
    ASSERT_TRUE(first.is_ok()) << first.error().text();
    EXPECT_EQ(first_input(*first), "audio_signal");
    ASSERT_TRUE(fs::is_regular_file(cache_dir_ / cache_key_file_name(model_, ExecutionProvider::Cpu)));

    c.replace();
    auto after = config_.build_session(model_, cache_dir_);
    ASSERT_TRUE(after.is_ok()) << after.error().text();
    EXPECT_EQ(first_input(*after), "x");
    // And the rebuilt cache serves the new file.
    auto again = config_.build_session(model_, cache_dir_);
    ASSERT_TRUE(again.is_ok()) << again.error().text();
    EXPECT_EQ(first_input(*again), "x");
  }
}

// Runs `f` with every file this process writes limited to `bytes` (a full
// disk for the file ONNX Runtime saves), the signal the kernel sends for
// it ignored so the write fails instead.
template <class F>
void with_file_size_limit(rlim_t bytes, F&& f) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = bytes;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  f();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
}

// Whatever keeps the optimised model from being saved or read back, the
// load works, says so once, and leaves no partial file behind.
TEST_F(CacheTest, ACacheThatCannotBeWrittenOrReadNeverStopsALoad) {
  enum class Rebuilt { No, Yes };
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<void(const std::function<void()>&)> run;
    Rebuilt cache_after;
  };
  const auto plain = [](const std::function<void()>& load) { load(); };
  const std::vector<Case> cases{
      {"disk full", [] {}, [](const std::function<void()>& load) { with_file_size_limit(64, load); }, Rebuilt::No},
      {"read-only folder",
       [&] {
         fs::create_directories(cache_dir_);
         fs::permissions(cache_dir_, fs::perms::owner_read | fs::perms::owner_exec);
       },
       [](const std::function<void()>& load) {
         ASSERT_TRUE(brindlow::testing::run_without_file_permission_overrides(load))
             << "could not drop the capabilities that bypass file permissions";
       },
       Rebuilt::No},
      {"a file where the folder should be", [&] { write_file(cache_dir_, "not a folder"); }, plain, Rebuilt::No},
      {"truncated cache",
       [&] {
         ASSERT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
         const std::string whole = read_file(cache_);
         write_file(cache_, whole.substr(0, whole.size() / 2));
       },
       plain, Rebuilt::Yes},
      {"cache that is not a model",
       [&] {
         ASSERT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
         write_file(cache_, "not an optimised model");
       },
       plain, Rebuilt::Yes},
      // Mapped, weights cut short would fault at the first run; any other
      // size than the saved one is not the saved file.
      {"weights file not of the size it was saved at",
       [&] {
         ASSERT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
         write_file(weights_, read_file(weights_) + "more");
       },
       plain, Rebuilt::Yes},
      {"weights file gone",
       [&] {
         ASSERT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
         fs::remove(weights_);
       },
       plain, Rebuilt::Yes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::permissions(cache_dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_ / "cache", ignored);
    fs::create_directories(cache_dir_.parent_path());
    c.prepare();

    brindlow::testing::LogCapture logs;
    std::optional<Outcome<Session>> loaded;
    c.run([&] { loaded.emplace(config_.build_session(model_, cache_dir_)); });
    ASSERT_TRUE(loaded && loaded->is_ok()) << (loaded ? loaded->error().text() : "not run");
    EXPECT_EQ(first_input(loaded->value()), "audio_signal");
    std::size_t warnings = 0;
    for (const auto& r : logs.records()) {
      if (r.message.find("optimised model cache") != std::string::npos) {
        ++warnings;
        EXPECT_EQ(r.level, logging::Level::Warn) << r.message;
      }
    }
    EXPECT_EQ(warnings, 1u);

    fs::permissions(cache_dir_, fs::perms::owner_all, ignored);
    if (fs::is_directory(cache_dir_)) {
      for (const auto& entry : fs::directory_iterator(cache_dir_)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
      }
    }
    EXPECT_EQ(fs::exists(cache_), c.cache_after == Rebuilt::Yes);
    EXPECT_EQ(fs::exists(weights_), c.cache_after == Rebuilt::Yes);
    // The next load with a writable cache folder is an ordinary one.
    fs::remove_all(dir_ / "cache", ignored);
    EXPECT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
  }
}

// y = w * x of the external-weights stand-in, run through the session.
float scaled(Session& session, float x) {
  auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
  std::array<int64_t, 1> shape{1};
  Ort::Value input = Ort::Value::CreateTensor<float>(memory, &x, 1, shape.data(), shape.size());
  const char* in_names[] = {"x"};
  const char* out_names[] = {"y"};
  auto outputs = session.impl().session.Run(Ort::RunOptions{nullptr}, in_names, &input, 1, out_names, 1);
  return outputs[0].GetTensorData<float>()[0];
}

// Large models keep their weights in a file beside the graph; the optimised
// copy holds those weights too, so it must follow that file as well.
TEST_F(CacheTest, ReplacedExternalWeightsAreNeverServedFromTheOldCache) {
  const fs::path stand_in = fs::path(BRINDLOW_TEST_MODELS_DIR) / "external_weights";
  const fs::path model = dir_ / "models" / "scale.onnx";
  const fs::path weights = dir_ / "models" / "scale.onnx.data";
  const fs::path cache_dir = dir_ / "cache" / "parakeet" / "scale";
  struct Case {
    const char* name;
    std::function<void()> replace;
  };
  const std::vector<Case> cases{
      {"rewritten in place with the old dates",
       [&] {
         const timespec old_time = mtime(weights);
         fs::copy_file(stand_in / "scale-3.data", weights, fs::copy_options::overwrite_existing);
         set_mtime(weights, old_time);
       }},
      {"renamed over",
       [&] {
         fs::copy_file(stand_in / "scale-3.data", dir_ / "models" / "new.data");
         fs::rename(dir_ / "models" / "new.data", weights);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(stand_in / "scale.onnx", model, fs::copy_options::overwrite_existing);
    fs::copy_file(stand_in / "scale.onnx.data", weights, fs::copy_options::overwrite_existing);
    fs::remove_all(dir_ / "cache");
    auto first = config_.build_session(model, cache_dir);
    ASSERT_TRUE(first.is_ok()) << first.error().text();
    EXPECT_FLOAT_EQ(scaled(*first, 1.5f), 3.0f);
    const fs::path cache = cache_dir / cache_file_name(model, ExecutionProvider::Cpu);
    ASSERT_TRUE(fs::is_regular_file(cache));
    EXPECT_NE(read_file(cache_dir / cache_key_file_name(model, ExecutionProvider::Cpu)).find("data=scale.onnx.data "),
              std::string::npos);
    auto cached = config_.build_session(model, cache_dir);
    ASSERT_TRUE(cached.is_ok()) << cached.error().text();
    EXPECT_FLOAT_EQ(scaled(*cached, 1.5f), 3.0f);

    c.replace();
    auto after = config_.build_session(model, cache_dir);
    ASSERT_TRUE(after.is_ok()) << after.error().text();
    EXPECT_FLOAT_EQ(scaled(*after, 1.5f), 4.5f);
    auto again = config_.build_session(model, cache_dir);
    ASSERT_TRUE(again.is_ok()) << again.error().text();
    EXPECT_FLOAT_EQ(scaled(*again, 1.5f), 4.5f);
  }
}


// With no room for the optimised copy a load reads the model once, not a
// failed save and then a plain load; the same holds for every later load
// until the folder has room, and then the copy is saved.
TEST_F(CacheTest, WithoutRoomForTheCacheEveryLoadReadsTheModelOnce) {
  // The first plain load tells how often a session reads the model.
  OpenCounter opens(model_);
  ASSERT_TRUE(opens.ready());
  ASSERT_TRUE(config_.build_session(model_, std::nullopt).is_ok());
  const int per_session = opens.take();
  ASSERT_GT(per_session, 0);
  // The largest file the optimised copy takes beside the model, and what a
  // load from it reads of the model (the look at which files the key covers).
  ASSERT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
  const auto optimised = std::max(fs::file_size(cache_), fs::file_size(weights_));
  (void)opens.take();
  ASSERT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
  const int key_reads = opens.take();
  fs::remove_all(dir_ / "cache");

  struct Case {
    const char* name;
    rlim_t limit;
    int first_sessions;  // the first load's: a plain one, or a failed save and a plain one
  };
  // A file-size limit stands for the disk: below the model's own size the
  // room check sees it; just above, only a save that stops short does.
  const Case cases[] = {
      {"no room for a copy of the model", 64, 1},
      {"room for the model's size but not the optimised copy",
       static_cast<rlim_t>(std::max<std::uintmax_t>(fs::file_size(model_), optimised - 1)), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.limit >= optimised) {
      GTEST_SKIP() << "the optimised copy (" << optimised << " bytes) is not larger than the model ("
                   << fs::file_size(model_) << " bytes)";
    }
    brindlow::testing::LogCapture logs;
    int first = 0;
    int later = 0;
    with_file_size_limit(c.limit, [&] {
      ASSERT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
      first = opens.take();
      for (int i = 0; i < 2; ++i) ASSERT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
      later = opens.take();
    });
    EXPECT_EQ(first, key_reads + c.first_sessions * per_session);
    EXPECT_EQ(later, 2 * (key_reads + per_session)) << "a later load tried the save again";
    EXPECT_FALSE(fs::exists(cache_));
    for (const auto& entry : fs::directory_iterator(cache_dir_)) {
      EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
    }
    // With room again the next load saves the copy.
    ASSERT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
    EXPECT_TRUE(fs::is_regular_file(cache_));
    (void)opens.take();
    fs::remove_all(dir_ / "cache");
  }
}

// Each as large as the model or twice: what saves of processes that are
// gone left, and the one-file cache of an earlier version, go with the
// next save; a save still running in a live process is left alone.
TEST_F(CacheTest, ASaveClearsWhatEndedSavesAndEarlierCachesLeft) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string live = std::to_string(::getppid());
  struct Case {
    std::string name;
    bool folder;
    bool stays;
  };
  const std::vector<Case> cases{
      {"encoder-model_cpu.opt." + dead + "-0.tmp", true, false},
      {"encoder-model_cpu.opt." + dead + "-1.tmp.ort", false, false},
      {"encoder-model_cpu.opt.ort", false, false},
      {"encoder-model_cpu.opt.ort.source", false, false},
      {"encoder-model_cpu.opt." + live + "-0.tmp", true, true},
  };
  fs::create_directories(cache_dir_);
  for (const auto& c : cases) {
    if (c.folder) {
      fs::create_directories(cache_dir_ / c.name);
      write_file(cache_dir_ / c.name / "encoder-model_cpu.opt.onnx.data", "partial");
    } else {
      write_file(cache_dir_ / c.name, "partial");
    }
  }
  ASSERT_TRUE(config_.build_session(model_, cache_dir_).is_ok());
  EXPECT_TRUE(fs::is_regular_file(cache_));
  for (const auto& c : cases) EXPECT_EQ(fs::exists(cache_dir_ / c.name), c.stays) << c.name;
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
  auto missing = config_.build_session(dir_ / "nope.onnx", std::nullopt);
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Ort);
}

enum class Runtime { Real, Missing, NotALibrary };
enum class Via { Session, CachedSession, ModelFolder };

// Runs in a child: the process's first model load, with nothing having
// loaded the runtime before it. Prints "loaded" or the error's text.
[[noreturn]] void first_model_load(Runtime runtime, Via via) {
  int code = 0;
  {
    TempDir dir;
    std::string library = BRINDLOW_ORT_LIBRARY;
    if (runtime == Runtime::Missing) library = "/nonexistent/brindlow-runtime/libonnxruntime.so.1";
    if (runtime == Runtime::NotALibrary) {
      library = (dir / "libonnxruntime.so.1").string();
      write_file(library, "not a shared library");
    }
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
  std::fflush(stderr);
  std::_Exit(code);
}

// The runtime is loaded once per process and stays loaded, so each case
// runs in a child that re-executes this test alone.
TEST(ParakeetFirstLoad, LoadsTheRuntimeItselfAndReportsAMissingOneAsOrt) {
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
}  // namespace brindlow::speech::parakeet::execution
