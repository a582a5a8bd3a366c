#include "speech/parakeet/execution_ort.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "common/log.h"
#include "common/store_file.h"
#include "common/unique_fd.h"
#include "speech/parakeet/onnx_external_data.h"
#include "speech/parakeet/ort_runtime.h"

namespace brindlow::speech::parakeet::execution {
namespace {

const logging::Logger LOG("brindlow_parakeet::execution");

// A save in progress: a folder of its own holding the graph and its weights
// under their final names, since the graph names its weights file.
constexpr std::string_view TEMPORARY_ENDING = ".tmp";
// What an earlier version left of a save that ended midway: one file.
constexpr std::string_view OLD_TEMPORARY_ENDING = ".tmp.ort";

bool ends_with(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The registration function of the CPU provider is exported by the library
// but is not part of the versioned API table, so it is looked up by name.
using AppendCpuFn = OrtStatus* (*)(OrtSessionOptions*, int use_arena);

// A session asking for the shared pool's width runs on that pool; one
// asking for another width (the diariser's, which runs beside the
// recogniser in a meeting import, or a single thread) keeps threads of its
// own, as before.
void apply_threads(std::size_t intra_threads, Ort::SessionOptions& options) {
  if (intra_threads == shared_pool_threads()) {
    options.DisablePerSessionThreads();
    return;
  }
  options.SetIntraOpNumThreads(static_cast<int>(intra_threads));
  options.SetInterOpNumThreads(1);
}

std::vector<DeclaredValue> declared(Ort::Session& session, bool inputs) {
  std::vector<DeclaredValue> values;
  Ort::AllocatorWithDefaultOptions allocator;
  const std::size_t count = inputs ? session.GetInputCount() : session.GetOutputCount();
  for (std::size_t i = 0; i < count; ++i) {
    DeclaredValue value;
    value.name = inputs ? session.GetInputNameAllocated(i, allocator).get()
                        : session.GetOutputNameAllocated(i, allocator).get();
    Ort::TypeInfo info = inputs ? session.GetInputTypeInfo(i) : session.GetOutputTypeInfo(i);
    value.is_tensor = info.GetONNXType() == ONNX_TYPE_TENSOR;
    if (value.is_tensor) value.dims = info.GetTensorTypeAndShapeInfo().GetShape();
    values.push_back(std::move(value));
  }
  return values;
}

Outcome<Session> load_session(const std::filesystem::path& path, Ort::SessionOptions& options) {
  auto env = ort_env();
  if (env.is_err()) return std::move(env).take_error();
  return ort_call([&] {
    auto impl = std::make_unique<Session::Impl>();
    impl->session = Ort::Session(**env, path.c_str(), options);
    impl->inputs = declared(impl->session, true);
    impl->outputs = declared(impl->session, false);
    return Session(std::move(impl));
  });
}

Outcome<Session> build_without_cache(std::size_t intra_threads, const std::filesystem::path& model_path) {
  auto options = new_session_options();
  if (options.is_err()) return std::move(options).take_error();
  if (auto applied = apply_to_session_builder(intra_threads, *options); applied.is_err())
    return std::move(applied).take_error();
  return load_session(model_path, *options);
}

// What tells one version of a file from another: replacing or rewriting
// the file changes at least one of these, whatever dates an archive
// restores (extraction sets the archive's modification times, and a
// replaced encoder dated 2001 must not run the old graph). The change time
// is set by the kernel and cannot be set back. One stat, so it costs
// nothing beside a load. nullopt when the file cannot be read.
std::optional<std::string> file_fingerprint(const std::filesystem::path& path, std::uint64_t* size = nullptr) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (size) *size = static_cast<std::uint64_t>(info.st_size);
  auto time = [](const timespec& t) { return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec); };
  return "size=" + std::to_string(info.st_size) + " mtime=" + time(info.st_mtim) + " ctime=" + time(info.st_ctim) +
         " inode=" + std::to_string(info.st_ino) + " device=" + std::to_string(info.st_dev) + "\n";
}

// Every file a session of the model reads and their fingerprint. A model
// without external weights keeps the one-line key of its graph file alone,
// so caches built before stay valid.
struct ModelFiles {
  std::string fingerprint;
  std::uint64_t total_bytes = 0;  // what the optimised copy is expected to take
};

std::optional<ModelFiles> model_files(const std::filesystem::path& path) {
  ModelFiles files;
  std::uint64_t size = 0;
  auto graph = file_fingerprint(path, &size);
  if (!graph) return std::nullopt;
  files.fingerprint = std::move(*graph);
  files.total_bytes = size;
  for (const std::string& location : external_data_locations(path)) {
    const std::filesystem::path data = path.parent_path() / location;
    // One the runtime cannot read fails the load itself; the key then
    // still differs from any a working set of files had.
    auto print = file_fingerprint(data, &size);
    files.fingerprint += "data=" + location + " " + print.value_or("missing\n");
    if (print) files.total_bytes += size;
  }
  return files;
}

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// The runtime maps each large weight of a cached graph on its own, and the
// first run faulted their pages in one by one. Populated at the load, in
// one call per mapping (a few tens of milliseconds for the full-size
// encoder), the first run on a few frames took 0.35 s against 0.8, and a
// cold file is read while the person still speaks, not at the stop. Only
// pages of the page cache: no anonymous memory. Best effort: a kernel
// without the call leaves the faults to the first run.
void populate_mappings_of(const std::filesystem::path& file) {
#if defined(__linux__)
  constexpr int POPULATE_READ = 22;  // MADV_POPULATE_READ, Linux 5.14
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long start = 0, end = 0, offset = 0, inode = 0;
    unsigned int major_dev = 0, minor_dev = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s %lx %x:%x %lu", &start, &end, perms, &offset, &major_dev, &minor_dev,
                    &inode) != 7)
      continue;
    if (inode != info.st_ino || major_dev != major(info.st_dev) || minor_dev != minor(info.st_dev)) continue;
    if (::madvise(reinterpret_cast<void*>(start), end - start, POPULATE_READ) != 0) return;
  }
#else
  (void)file;
#endif
}

Outcome<Session> load_cached(std::size_t intra_threads, const std::filesystem::path& cache_path,
                             const std::filesystem::path& weights_path) {
  auto made = new_session_options();
  if (made.is_err()) return std::move(made).take_error();
  auto options = ort_call([&] {
    Ort::SessionOptions o = std::move(*made);
    // The cached file is already fully optimised; the basic level only
    // re-checks it, which is what makes a cached load fast.
    o.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_BASIC);
    // Its weights are mapped from the file, the large ones packed already,
    // so the load neither copies nor packs them. Read and packed at every
    // load, the full-size encoder took 18 to 20 processor seconds and 830
    // to 880 MiB of anonymous memory; the packing alone 5 s and 580 MiB.
    // Mapped, the pages are the page cache's, which the kernel can reclaim.
    apply_threads(intra_threads, o);
    o.DisableMemPattern();
    o.AddConfigEntry("session.intra_op.allow_spinning", "0");
    o.AddConfigEntry("session.inter_op.allow_spinning", "0");
    return o;
  });
  if (options.is_err()) return std::move(options).take_error();
  if (auto ep = apply_execution_provider(*options); ep.is_err()) return std::move(ep).take_error();
  auto session = load_session(cache_path, *options);
  if (session.is_ok()) populate_mappings_of(weights_path);
  return session;
}

// "encoder_cpu.opt." for "encoder_cpu.opt.onnx": what the names of its
// temporaries begin with.
std::string temporary_prefix(const std::filesystem::path& cache_path) {
  return cache_path.stem().string() + ".";
}

// A folder of its own per attempt, so two loads of one model never write
// into each other's files.
std::filesystem::path temporary_cache_folder(const std::filesystem::path& cache_path) {
  static std::atomic<std::uint64_t> counter{0};
  return cache_path.parent_path() / (temporary_prefix(cache_path) + std::to_string(::getpid()) + "-" +
                                     std::to_string(counter.fetch_add(1)) + std::string(TEMPORARY_ENDING));
}

// What a load that ended mid-save left behind (as large as the model, or
// twice): that of processes that are gone. A live process's is in use.
void remove_abandoned_temporaries(const std::filesystem::path& cache_path) {
  const std::string prefix = temporary_prefix(cache_path);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(cache_path.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0 || !(ends_with(name, TEMPORARY_ENDING) || ends_with(name, OLD_TEMPORARY_ENDING)))
      continue;
    const std::string owner = name.substr(prefix.size(), name.find('-', prefix.size()) - prefix.size());
    char* parsed_end = nullptr;
    const long pid = std::strtol(owner.c_str(), &parsed_end, 10);
    const bool alive = parsed_end != owner.c_str() && *parsed_end == '\0' && pid > 0 &&
                       (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    if (!alive) {
      std::error_code ignored;
      std::filesystem::remove_all(it->path(), ignored);
    }
  }
}

// The bytes under `path`, a file or a folder's files.
std::uint64_t bytes_under(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) {
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
  }
  std::uint64_t total = 0;
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    total += bytes_under(it->path());
  return total;
}

// The key of a cache: the fingerprint of what it was built from and the
// size of the weights file beside it, so that a weights file cut short
// (mapped, it would fault at the first decode) is rebuilt, never loaded.
std::string cache_key(const std::string& fingerprint, std::uint64_t weights_bytes) {
  return fingerprint + "weights=" + std::to_string(weights_bytes) + "\n";
}

// The optimised model on the disk before its name is: renamed first, a
// crash could leave a cache of the right name and no content, which its key
// (written next) would vouch for.
bool flush_to_disk(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

enum class Room { Yes, NoSpace, NoFile };

// Whether the cache folder takes a file of `bytes` at `path`: the space is
// reserved, never written, and the file removed again. An empty file is no
// answer: a full disk still takes one.
Room probe_room(const std::filesystem::path& path, std::uint64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Room::NoFile;
  const int reserved = bytes == 0 ? 0 : ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
  ::close(fd);
  remove_quietly(path);
  if (reserved == ENOSPC || reserved == EFBIG || reserved == EDQUOT) return Room::NoSpace;
  // Any other answer (a file system that cannot reserve) leaves the save
  // to find out.
  return Room::Yes;
}

// Bytes a cache folder must have free before a save into it is tried
// again, once one ran out of space there: the save needs more than it had.
// Process-wide, so the unload and reload after every dictation do not
// optimise twice each time on a full disk.
class SpaceNeeded {
 public:
  std::uint64_t for_cache(const std::filesystem::path& cache_path, std::uint64_t estimate) {
    std::lock_guard lock(mutex_);
    auto found = needed_.find(cache_path.string());
    return found == needed_.end() ? estimate : std::max(estimate, found->second);
  }
  void ran_out(const std::filesystem::path& cache_path, std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    std::uint64_t& needed = needed_[cache_path.string()];
    needed = std::max(needed, bytes);
  }
  void saved(const std::filesystem::path& cache_path) {
    std::lock_guard lock(mutex_);
    needed_.erase(cache_path.string());
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::uint64_t> needed_;
};

SpaceNeeded& space_needed() {
  static SpaceNeeded instance;
  return instance;
}

// The model file loaded with ONNX Runtime saving the optimised graph beside
// the cache in a temporary folder, the graph and its weights file renamed
// into place only once the load succeeded. A cache that cannot be written (a full disk, a read-only
// folder, a file where the folder should be) must never stop a load: then
// the model is loaded without it, with one warning.
Outcome<Session> build_and_save(std::size_t intra_threads, const std::filesystem::path& model_path,
                                const std::filesystem::path& cache_path, const std::string& weights_file_name,
                                const std::filesystem::path& key_path, const ModelFiles& files) {
  std::error_code ignored;
  std::filesystem::create_directories(cache_path.parent_path(), ignored);
  remove_abandoned_temporaries(cache_path);
  const std::filesystem::path temporary_folder = temporary_cache_folder(cache_path);
  const std::filesystem::path temporary = temporary_folder / cache_path.filename();
  const std::filesystem::path weights_path = cache_path.parent_path() / weights_file_name;
  const std::filesystem::path temporary_weights = temporary_folder / weights_file_name;
  const auto remove_temporaries = [&] {
    std::error_code e;
    std::filesystem::remove_all(temporary_folder, e);
  };
  // A folder that cannot take the files (a file in its place, no permission
  // to write, no room for a copy of the model) is known before the model is
  // optimised once for nothing: such a load took the time of two. The
  // packed weights the save adds beside the model's own (up to as much
  // again) are left to the save to find out, once.
  const std::uint64_t needed = space_needed().for_cache(cache_path, files.total_bytes);
  std::error_code made;
  std::filesystem::create_directory(temporary_folder, made);
  const Room room = made ? Room::NoFile : probe_room(temporary, needed);
  if (room != Room::Yes) {
    remove_temporaries();
    auto plain = build_without_cache(intra_threads, model_path);
    if (plain.is_ok()) {
      LOG.warn("[model-load] optimised model cache {} could not be written ({}); loaded the model without it",
               cache_path.string(),
               room == Room::NoSpace ? "no room for " + std::to_string(needed) + " bytes in its folder"
                                     : std::string("its folder takes no file"));
    }
    return plain;
  }
  auto options = new_session_options();
  if (options.is_err()) {
    remove_temporaries();
    return std::move(options).take_error();
  }
  auto applied = apply_to_session_builder(intra_threads, *options);
  if (applied.is_ok()) {
    applied = ort_call([&] {
      options->SetOptimizedModelFilePath(temporary.c_str());
      // The graph names its weights file as given here, relative to
      // itself: the two are renamed into the cache folder side by side.
      options->AddConfigEntry("session.optimized_model_external_initializers_file_name", weights_file_name.c_str());
      options->AddConfigEntry("session.save_external_prepacked_constant_initializers", "1");
    });
  }
  if (applied.is_err()) {
    remove_temporaries();
    return build_without_cache(intra_threads, model_path);
  }

  // What a save that stopped short got written: with the room it had, a
  // save that needs more is not tried again until the folder has that.
  const auto note_if_out_of_space = [&] {
    const std::uint64_t partial = bytes_under(temporary_folder);
    remove_temporaries();
    if (partial == 0) return;
    const std::uint64_t more = partial + files.total_bytes;
    if (probe_room(temporary_folder, more) == Room::NoSpace) space_needed().ran_out(cache_path, more);
  };

  auto saved = load_session(model_path, *options);
  if (saved.is_err()) {
    note_if_out_of_space();
    // The save or the load itself failed, and ONNX Runtime's text does not
    // say which reliably: a load without the cache tells them apart.
    auto plain = build_without_cache(intra_threads, model_path);
    if (plain.is_ok()) {
      LOG.warn("[model-load] optimised model cache {} could not be written ({}); loaded the model without it",
               cache_path.string(), saved.error().text());
    }
    return plain;
  }
  std::error_code ec;
  const auto written = std::filesystem::file_size(temporary, ec);
  // A graph whose every weight is small keeps them inside itself; its
  // weights file is then empty, but there all the same for the key.
  if (!ec && !std::filesystem::exists(temporary_weights, ec) && !ec) std::ofstream(temporary_weights).close();
  std::uintmax_t weights_written = 0;
  if (!ec) weights_written = std::filesystem::file_size(temporary_weights, ec);
  const bool whole = !ec && written > 0;
  if (whole && !(flush_to_disk(temporary_weights) && flush_to_disk(temporary)))
    ec = std::error_code(errno, std::generic_category());
  // The weights first: a graph in place always finds its weights, and the
  // key (written last) vouches for both.
  if (whole && !ec) std::filesystem::rename(temporary_weights, weights_path, ec);
  if (whole && !ec) std::filesystem::rename(temporary, cache_path, ec);
  // The key is written whole or not at all: a half-written key could match
  // nothing, but a reader should never have to ask.
  if (ec || !whole ||
      replace_store_file(key_path, cache_key(files.fingerprint, static_cast<std::uint64_t>(weights_written)))
          .is_err()) {
    note_if_out_of_space();
    remove_quietly(key_path);
    remove_quietly(cache_path);
    remove_quietly(weights_path);
    LOG.warn("[model-load] optimised model cache {} could not be stored ({}); the next load rebuilds it",
             cache_path.string(), ec ? ec.message() : std::string("the optimised model was not written"));
    return saved;
  }
  remove_temporaries();
  space_needed().saved(cache_path);
  // The session that wrote the cache keeps what it read of the model file
  // beside the optimised graph it runs: a 50 MB initializer held 115 MB
  // against 63 MB loaded from the saved file, for as long as the model
  // stays loaded. The saved file is loaded in its place, the saving session
  // going first so the two are never held at once; a cached load is a
  // third of the optimising one.
  { [[maybe_unused]] const Session written = std::move(*saved); }
  auto cached = load_cached(intra_threads, cache_path, weights_path);
  if (cached.is_ok()) return cached;
  LOG.warn("[model-load] optimised model cache {} failed to load right after it was saved ({}); loading the model "
           "file instead",
           cache_path.string(), cached.error().text());
  return build_without_cache(intra_threads, model_path);
}

}  // namespace

Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;
const std::vector<DeclaredValue>& Session::inputs() const { return impl_->inputs; }
const std::vector<DeclaredValue>& Session::outputs() const { return impl_->outputs; }

Outcome<Ort::Env*> ort_env() {
  auto api = load_ort_api();
  if (api.is_err()) return Error::ort(api.error());
  static std::once_flag once;
  // Never destroyed: a session may still be released by another thread
  // while the process exits, and the environment must outlive every session.
  static Ort::Env* env = nullptr;
  static std::optional<Error> failure;
  std::call_once(once, [] {
    try {
      // One intra-op pool for the whole process: the recogniser's encoder,
      // decoder-joint and feature sessions each had a pool of their own
      // (seven threads apiece on eight processors) though they never run
      // at once, and every thread costs its stack and presses on the
      // allocator's arenas while the model is loaded. Its threads sleep
      // between runs: idle sessions must cost no processor time.
      Ort::ThreadingOptions threading;
      threading.SetGlobalIntraOpNumThreads(static_cast<int>(shared_pool_threads()));
      threading.SetGlobalInterOpNumThreads(1);
      threading.SetGlobalSpinControl(0);
      env = new Ort::Env(threading, ORT_LOGGING_LEVEL_ERROR, "brindlow");
      // The runtime's usage events would carry a device identifier it keeps
      // in the person's cache folder; nothing of ours is reported anywhere.
      env->DisableTelemetryEvents();
    } catch (const std::exception& e) {
      failure = Error::ort(e.what());
    }
  });
  if (failure) return *failure;
  return env;
}

std::size_t shared_pool_threads() { return recogniser_thread_count(); }

Outcome<Ort::SessionOptions> new_session_options() {
  // Every wrapper call goes through the API table, which is null until the
  // library is loaded: building options first would crash the first load.
  if (auto env = ort_env(); env.is_err()) return std::move(env).take_error();
  return ort_call([] { return Ort::SessionOptions(); });
}

Outcome<void> apply_execution_provider(Ort::SessionOptions& options) {
  // The provider's own flag is not the only arena: with the session
  // options' left on, each session's first runs still grew an arena (1 MiB,
  // then 2 MiB more for the feature extractor) that stayed for as long as
  // the model was loaded, 5 MiB of the program's heap with the three
  // sessions. Off in both, a run's buffers go back to the heap as it ends.
  if (auto off = ort_call([&] { options.DisableCpuMemArena(); }); off.is_err()) return off;
  auto append = reinterpret_cast<AppendCpuFn>(ort_symbol("OrtSessionOptionsAppendExecutionProvider_CPU"));
  if (!append) {
    // The CPU provider is always present, and the session options carry
    // the arena setting without it.
    LOG.warn("[model-load] CPU execution provider registration unavailable; using the default provider");
    return {};
  }
  if (OrtStatus* status = append(options, 0)) {
    std::string message = Ort::GetApi().GetErrorMessage(status);
    Ort::GetApi().ReleaseStatus(status);
    // A failed registration is not fatal: ONNX Runtime falls back to its
    // built-in CPU provider.
    LOG.warn("[model-load] CPU execution provider registration failed: {}", message);
  }
  return {};
}

Outcome<void> apply_to_session_builder(std::size_t intra_threads, Ort::SessionOptions& options) {
  auto applied = ort_call([&] {
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    apply_threads(intra_threads, options);
    options.DisableMemPattern();
    // Idle sessions between dictations must cost no processor time.
    options.AddConfigEntry("session.intra_op.allow_spinning", "0");
    options.AddConfigEntry("session.inter_op.allow_spinning", "0");
  });
  if (applied.is_err()) return applied;
  return apply_execution_provider(options);
}

Outcome<Session> ModelConfig::build_session(const std::filesystem::path& model_path,
                                            const std::optional<std::filesystem::path>& cache_dir) const {
  // Without a runtime nothing is touched on disk: a stale cache file stays
  // until a load can rebuild it.
  if (auto env = ort_env(); env.is_err()) return std::move(env).take_error();
  if (!cache_dir) return build_without_cache(intra_threads, model_path);
  // A model file that cannot be read leaves the cache alone; the load's own
  // error says what is wrong.
  const auto files = model_files(model_path);
  if (!files) return build_without_cache(intra_threads, model_path);

  const std::filesystem::path cache_path = *cache_dir / cache_file_name(model_path, execution_provider);
  const std::string weights_name = cache_weights_file_name(model_path, execution_provider);
  const std::filesystem::path weights_path = *cache_dir / weights_name;
  const std::filesystem::path key_path = *cache_dir / cache_key_file_name(model_path, execution_provider);
  std::error_code weights_missing;
  const auto weights_bytes = std::filesystem::file_size(weights_path, weights_missing);
  std::error_code ec;
  const std::optional<std::string> key = read_small_file(key_path);
  if (key && key->rfind(files->fingerprint, 0) == 0 && std::filesystem::is_regular_file(cache_path, ec)) {
    // Built from these files, but its weights are not those it was saved
    // with: only a copy, rebuilt from the model file below.
    if (weights_missing || *key != cache_key(files->fingerprint, static_cast<std::uint64_t>(weights_bytes))) {
      LOG.warn("[model-load] optimised model cache {} has lost its weights file {} or part of it; loading the model "
               "file instead",
               cache_path.string(), weights_path.string());
    } else {
      auto cached = load_cached(intra_threads, cache_path, weights_path);
      if (cached.is_ok()) return cached;
      LOG.warn("[model-load] optimised model cache {} failed to load ({}); loading the model file instead",
               cache_path.string(), cached.error().text());
    }
  }
  // The key goes first, so a crash from here on never leaves a key beside
  // a cache file it does not describe.
  remove_quietly(key_path);
  remove_quietly(cache_path);
  remove_quietly(weights_path);
  // What an earlier version kept: the whole optimised model in one file.
  remove_quietly(*cache_dir / (cache_path.stem().string() + ".ort"));
  remove_quietly(*cache_dir / (cache_path.stem().string() + ".ort.source"));
  return build_and_save(intra_threads, model_path, cache_path, weights_name, key_path, *files);
}

}  // namespace brindlow::speech::parakeet::execution
