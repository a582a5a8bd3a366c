/*
 * Turns a list of entry descriptions into the bytes of a gzip-compressed tar, using libarchive.
 * The small factories each fill in one ArchiveEntry; build_tar_gz then writes a header for each in
 * list order, followed by a body for files with content. libarchive hands its output to append,
 * which adds it to the result string, so the archive is built without a file on disk. A failure to
 * open the writer or to write a header is thrown as std::runtime_error.
 */
#include "support/archive_builder.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace brindlow::testing {

namespace {

// The user pointer is the string given to archive_write_open. Returning the full size tells
// libarchive that the whole block was taken.
la_ssize_t append(archive*, void* user, const void* data, std::size_t size) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

}  // namespace

ArchiveEntry file_entry_of(std::string name, std::string content) {
  ArchiveEntry e;
  e.name = std::move(name);
  e.content = std::move(content);
  return e;
}
ArchiveEntry directory_entry_of(std::string name) {
  ArchiveEntry e;
  e.name = std::move(name);
  e.kind = ArchiveEntry::Kind::Directory;
  return e;
}
ArchiveEntry symlink_entry_of(std::string name, std::string target) {
  ArchiveEntry e;
  e.name = std::move(name);
  e.kind = ArchiveEntry::Kind::Symlink;
  e.link_target = std::move(target);
  return e;
}
ArchiveEntry hardlink_entry_of(std::string name, std::string target) {
  ArchiveEntry e;
  e.name = std::move(name);
  e.kind = ArchiveEntry::Kind::Hardlink;
  e.link_target = std::move(target);
  return e;
}

ArchiveEntry special_entry_of(std::string name, ArchiveEntry::Kind kind) {
  ArchiveEntry e;
  e.name = std::move(name);
  e.kind = kind;
  return e;
}

std::string build_tar_gz(const std::vector<ArchiveEntry>& entries, int compression_level) {
  // Declared before the writer and so destroyed after it: when an exception unwinds,
  // archive_write_free may still flush through append into this string.
  std::string out;
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
  archive_write_set_format_pax_restricted(writer.get());
  archive_write_add_filter_gzip(writer.get());
  archive_write_set_filter_option(writer.get(), "gzip", "compression-level", std::to_string(compression_level).c_str());
  // Without this the last block is padded to the full block size, leaving extra bytes after the
  // gzip stream.
  archive_write_set_bytes_in_last_block(writer.get(), 1);
  if (archive_write_open(writer.get(), &out, nullptr, append, nullptr) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(writer.get()));
  }
  for (const auto& e : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), e.name.c_str());
    archive_entry_set_mtime(entry.get(), 1'700'000'000, 0);
    switch (e.kind) {
      case ArchiveEntry::Kind::File:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // Tar stores the length ahead of the body, so the size must be set before the header is
        // written.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
        break;
      case ArchiveEntry::Kind::Directory:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        archive_entry_set_perm(entry.get(), 0755);
        break;
      case ArchiveEntry::Kind::Symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_perm(entry.get(), 0777);
        archive_entry_set_symlink(entry.get(), e.link_target.c_str());
        break;
      case ArchiveEntry::Kind::Hardlink:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // The target is what makes this entry a hard link; its file type stays regular.
        archive_entry_set_hardlink(entry.get(), e.link_target.c_str());
        break;
      case ArchiveEntry::Kind::Fifo:
        archive_entry_set_filetype(entry.get(), AE_IFIFO);
        archive_entry_set_perm(entry.get(), 0644);
        break;
      case ArchiveEntry::Kind::CharDevice:
        archive_entry_set_filetype(entry.get(), AE_IFCHR);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_rdevmajor(entry.get(), 1);
        archive_entry_set_rdevminor(entry.get(), 3);
        break;
    }
    // Comes after the switch so that an explicit mode replaces the kind's default: 0 gives a file
    // no permissions, while -1 leaves 0644.
    if (e.mode >= 0) archive_entry_set_perm(entry.get(), static_cast<mode_t>(e.mode));
    if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) {
      throw std::runtime_error(archive_error_string(writer.get()));
    }
    if (e.kind == ArchiveEntry::Kind::File && !e.content.empty()) {
      archive_write_data(writer.get(), e.content.data(), e.content.size());
    }
  }
  // Closing writes the end of the tar and the gzip trailer through append, so the string is
  // complete only after this call.
  archive_write_close(writer.get());
  return out;
}

}  // namespace brindlow::testing
