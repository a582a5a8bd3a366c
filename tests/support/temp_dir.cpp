/*
 * Gives each test a scratch folder, whole-file reading and writing, and two helpers for names of
 * the form file.label-milliseconds: one lists the existing copies, the other blocks the names in
 * advance.
 */
#include "support/temp_dir.h"

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace brindlow::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brindlow-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened yields an empty string, the same as an empty file.
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::vector<std::filesystem::path> set_aside_copies(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> copies;
  const std::string prefix = file.filename().string() + ".corrupt-";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind(prefix, 0) == 0) copies.push_back(it->path());
  }
  // Directory iteration has no defined order.
  std::sort(copies.begin(), copies.end());
  return copies;
}

void occupy_aside_names(const std::filesystem::path& file, long long ms, const std::string& label) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = file.string() + "." + label + "-" + std::to_string(ms);
    // For a.json, label corrupt and ms 5 the names run a.json.corrupt-5, a.json.corrupt-5-1, up to
    // a.json.corrupt-5-99.
    if (attempt > 0) name += "-" + std::to_string(attempt);
    std::filesystem::create_directories(name);
  }
}

}  // namespace brindlow::testing
