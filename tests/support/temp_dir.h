#pragma once
// A fresh directory per test, removed with everything in it afterwards.

#include <filesystem>
#include <string>
#include <vector>

namespace brindlow::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

// The copies of `file` that a store moved aside as unreadable
// ("<name>.corrupt-<ms>"), in name order.
std::vector<std::filesystem::path> set_aside_copies(const std::filesystem::path& file);

// Takes every name a store could set `file` aside under at `ms` since the
// epoch ("<name>.<label>-<ms>" and its 99 numbered variants) with folders,
// so that the move fails.
void occupy_aside_names(const std::filesystem::path& file, long long ms, const std::string& label = "corrupt");

}  // namespace brindlow::testing
