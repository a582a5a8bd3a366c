#pragma once
// The speaker-diarisation model file: its place in the application data
// folder, its digest check, and its one-time fetch from the model hub. The
// address and the digest are build settings (BRINDLOW_SORTFORMER_MODEL_URL,
// BRINDLOW_SORTFORMER_MODEL_SHA256); a build left with the placeholder
// digest refuses to fetch or use any file, since no download could be
// checked against it.
//
// Thread-safety: every function may be called from any thread. Fetches are
// serialised within the process, so two imports that both find the file
// missing share one download instead of writing one temporary file at once.
// Log target: "brindlow_app_lib::commands::meetings".

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/result.h"

namespace brindlow::speech {

inline constexpr std::string_view SORTFORMER_MODEL_FILE_NAME = "diar_sortformer_4spk_v2.onnx";
// 64 zeros: what a build without the real digest carries.
inline constexpr std::string_view PLACEHOLDER_SHA256 =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The build's address and digest.
std::string_view default_sortformer_model_url();
std::string_view default_sortformer_model_sha256();

// Where the model is fetched from and what it must hash to.
struct DiarizationModelSource {
  std::string url = std::string(default_sortformer_model_url());
  std::string sha256 = std::string(default_sortformer_model_sha256());
  // A download that receives no byte for this long is abandoned, so a hub
  // that stops answering cannot hold an import forever.
  std::chrono::milliseconds stall_limit{60'000};
  std::shared_ptr<Clock> clock = Clock::real();
};

// "{data_dir}/diar_sortformer_4spk_v2.onnx".
std::filesystem::path sortformer_model_path(const std::filesystem::path& data_dir);
// The model path with its extension "onnx" replaced by "onnx.download".
std::filesystem::path sortformer_download_path(const std::filesystem::path& model_path);

// SHA-256 of `bytes` in 64 lower-case hex digits compared as text with
// `expected`. Error: "Diarization model SHA-256 mismatch: expected {e}, got
// {computed}".
Result<void> verify_sortformer_model_bytes(std::string_view bytes,
                                           std::string_view expected = default_sortformer_model_sha256());
// The same over a file, read in blocks. Errors: the mismatch above, "Failed
// to read diarization model for verification: {os error}".
Result<void> verify_sortformer_model_file(const std::filesystem::path& path,
                                          std::string_view expected = default_sortformer_model_sha256());

// Returns `model_path` holding a verified model. A stored file that fails
// verification is deleted (warned) and fetched again; a fetch is one GET,
// checked whole in memory, written to the download name and renamed into
// place. Errors: "Diarization model digest is not configured in this build
// (BRINDLOW_SORTFORMER_MODEL_SHA256)" for the placeholder, before any file
// is touched; "Failed to download diarization model: {why}" (client, a
// refused address, or no byte for the stall limit); "Diarization model
// download failed: HTTP {code} {reason}"; "Failed to read diarization model
// bytes: {why}"; the mismatch; "Failed to save diarization model: {why}";
// "Failed to finalize diarization model: {why}".
Result<std::filesystem::path> provide_sortformer_model(const std::filesystem::path& model_path,
                                                       const DiarizationModelSource& source);

}  // namespace brindlow::speech
