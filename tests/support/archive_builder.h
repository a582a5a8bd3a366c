#pragma once
// Builds gzip-compressed tar archives in memory, entry by entry, including
// the kinds a safe unpacker must refuse (links, odd names).

#include <string>
#include <vector>

namespace brindlow::testing {

struct ArchiveEntry {
  enum class Kind { File, Directory, Symlink, Hardlink, Fifo, CharDevice };
  std::string name;
  std::string content;      // File only
  Kind kind = Kind::File;
  std::string link_target;  // Symlink and Hardlink
  int mode = -1;            // permission bits; -1: the kind's usual ones
};

ArchiveEntry file_entry_of(std::string name, std::string content);
ArchiveEntry directory_entry_of(std::string name);
ArchiveEntry symlink_entry_of(std::string name, std::string target);
ArchiveEntry hardlink_entry_of(std::string name, std::string target);
ArchiveEntry special_entry_of(std::string name, ArchiveEntry::Kind kind);

// 1 (fast) .. 9 (small); 0 stores the data without compressing it.
std::string build_tar_gz(const std::vector<ArchiveEntry>& entries, int compression_level = 6);

}  // namespace brindlow::testing
