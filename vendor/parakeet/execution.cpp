#include "parakeet/execution.h"

#include <sys/stat.h>

#include <mutex>
#include <system_error>
#include <thread>

#include "common/logging/log.h"
#include "parakeet/execution_ort.h"
#include "parakeet/ort_runtime.h"

namespace brindlow::parakeet::execution {
namespace {

const logging::Logger LOG("brindlow_parakeet::execution");

// The registration function of the CPU provider is exported by the library
// but is not part of the versioned API table, so it is looked up by name.
using AppendCpuFn = OrtStatus* (*)(OrtSessionOptions*, int use_arena);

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

// Modification time with nanoseconds; nullopt when the file cannot be read.
std::optional<timespec> modification_time(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_mtim;
}

bool older_than(const timespec& a, const timespec& b) {
  if (a.tv_sec != b.tv_sec) return a.tv_sec < b.tv_sec;
  return a.tv_nsec < b.tv_nsec;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

Outcome<Session> load_cached(std::size_t intra_threads, const std::filesystem::path& cache_path) {
  auto made = new_session_options();
  if (made.is_err()) return std::move(made).take_error();
  auto options = ort_call([&] {
    Ort::SessionOptions o = std::move(*made);
    // The cached file is already fully optimised; the basic level only
    // re-checks it, which is what makes a cached load fast.
    o.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_BASIC);
    o.SetIntraOpNumThreads(static_cast<int>(intra_threads));
    o.SetInterOpNumThreads(1);
    o.DisableMemPattern();
    o.AddConfigEntry("session.intra_op.allow_spinning", "0");
    o.AddConfigEntry("session.inter_op.allow_spinning", "0");
    return o;
  });
  if (options.is_err()) return std::move(options).take_error();
  if (auto ep = apply_execution_provider(*options); ep.is_err()) return std::move(ep).take_error();
  return load_session(cache_path, *options);
}

}  // namespace


Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;
const std::vector<DeclaredValue>& Session::inputs() const { return impl_->inputs; }
const std::vector<DeclaredValue>& Session::outputs() const { return impl_->outputs; }

std::string_view provider_name(ExecutionProvider provider) {
  switch (provider) {
    case ExecutionProvider::Cpu: return "cpu";
  }
  return "cpu";
}

std::string cache_file_name(const std::filesystem::path& model_path, ExecutionProvider provider) {
  std::string stem;
  if (model_path.has_filename() && model_path.filename() != "." && model_path.filename() != "..")
    stem = model_path.stem().string();
  return stem + "_" + std::string(provider_name(provider)) + ".opt.ort";
}

Outcome<Ort::Env*> ort_env() {
  auto api = load_ort_api();
  if (api.is_err()) return Error::ort(api.error());
  static std::once_flag once;
  static std::unique_ptr<Ort::Env> env;
  static std::optional<Error> failure;
  std::call_once(once, [] {
    try {
      env = std::make_unique<Ort::Env>(ORT_LOGGING_LEVEL_ERROR, "brindlow");
    } catch (const std::exception& e) {
      failure = Error::ort(e.what());
    }
  });
  if (failure) return *failure;
  return env.get();
}

Outcome<Ort::SessionOptions> new_session_options() {
  // Every wrapper call goes through the API table, which is null until the
  // library is loaded: building options first would crash the first load.
  if (auto env = ort_env(); env.is_err()) return std::move(env).take_error();
  return ort_call([] { return Ort::SessionOptions(); });
}

Outcome<void> apply_execution_provider(Ort::SessionOptions& options) {
  auto append = reinterpret_cast<AppendCpuFn>(ort_symbol("OrtSessionOptionsAppendExecutionProvider_CPU"));
  if (!append) {
    // The CPU provider is always present; without the registration function
    // only its arena setting is lost, so the session options carry it.
    LOG.warn("[model-load] CPU execution provider registration unavailable; using the default provider");
    return ort_call([&] { options.DisableCpuMemArena(); });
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
    options.SetIntraOpNumThreads(static_cast<int>(intra_threads));
    options.SetInterOpNumThreads(1);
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
  const std::filesystem::path cache_path = *cache_dir / cache_file_name(model_path, execution_provider);

  bool use_cache = false;
  if (modification_time(cache_path)) {
    auto model_time = modification_time(model_path);
    auto cache_time = modification_time(cache_path);
    if (model_time && cache_time && !older_than(*cache_time, *model_time)) {
      use_cache = true;
    } else {
      remove_quietly(cache_path);
    }
  }
  if (use_cache) {
    auto cached = load_cached(intra_threads, cache_path);
    if (cached.is_ok()) return cached;
    // A corrupt cache file would otherwise fail every later load until the
    // model file changed; it is only a copy, so it is rebuilt from the model.
    LOG.warn("[model-load] optimised model cache {} failed to load ({}); rebuilding it", cache_path.string(),
             cached.error().text());
    remove_quietly(cache_path);
  }

  std::error_code ignored;
  std::filesystem::create_directories(cache_path.parent_path(), ignored);
  auto options = new_session_options();
  if (options.is_err()) return std::move(options).take_error();
  auto applied = apply_to_session_builder(intra_threads, *options);
  if (applied.is_ok()) {
    applied = ort_call([&] { options->SetOptimizedModelFilePath(cache_path.c_str()); });
  }
  if (applied.is_err()) return build_without_cache(intra_threads, model_path);
  return load_session(model_path, *options);
}

std::size_t recogniser_thread_count(unsigned reported_processors) {
  if (reported_processors == 0) return 4;
  return std::min<std::size_t>(reported_processors, 8);
}

std::size_t recogniser_thread_count() { return recogniser_thread_count(std::thread::hardware_concurrency()); }

}  // namespace brindlow::parakeet::execution
