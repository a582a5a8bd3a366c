#include "os/linux/sysfs_power_supplies.h"

#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace brindlow::os {
namespace {

// The first line of a sysfs attribute without its trailing white space;
// nothing when the file cannot be read.
std::optional<std::string> attribute(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

Result<bool> SysfsPowerSupplies::has_system_battery() const {
  std::error_code ec;
  std::filesystem::directory_iterator entries(root_, ec);
  if (ec == std::errc::no_such_file_or_directory) return false;
  if (ec) return err("Failed to read " + root_.string() + ": " + ec.message());
  for (std::filesystem::directory_iterator end; entries != end; entries.increment(ec)) {
    const auto& entry = *entries;
    // Supplies are symbolic links to their device folders; a dangling one
    // simply has no readable attributes.
    const auto type = attribute(entry.path() / "type");
    if (type != "Battery") continue;
    if (attribute(entry.path() / "scope") == "Device") continue;
    return true;
  }
  if (ec) return err("Failed to read " + root_.string() + ": " + ec.message());
  return false;
}

std::shared_ptr<PowerSupplies> make_system_power_supplies() { return std::make_shared<SysfsPowerSupplies>(); }

}  // namespace brindlow::os
