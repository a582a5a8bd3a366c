#pragma once
// Writing a zip archive whose entries carry fixed metadata, so two archives
// of the same content are byte-for-byte equal wherever and whenever they
// are made: Deflate at the default level, made by Unix with permissions
// rw-r--r--, modified 1980-01-01 00:00:00 (the earliest time the format
// holds, written as the DOS value itself, not derived from local time), no
// extra fields (no ZIP64, no timestamps), the UTF-8 flag on names that are
// not ASCII, and no folder entries.
//
// The archive file is created (or emptied) without following a link in its
// last component and only when it is a regular file. Entries are written
// one at a time: begin_entry, write any number of times, then the next
// begin_entry or finish closes it. The destructor closes an unfinished
// archive, so a failure part-way leaves the entries begun so far on disk.
//
// Errors: open "<why> (os error N)"; the others answer the archive
// library's status as text ("<why> (os error N)" for an I/O failure).
// Not thread-safe; one writer per archive.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace brindlow::diagnostics {

class ZipWriter {
 public:
  static Result<ZipWriter> create(const std::filesystem::path& path);

  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();

  Result<void> begin_entry(std::string_view name);
  Result<void> write(std::string_view bytes);
  // Writes the central directory and closes the file.
  Result<void> finish();

 private:
  struct State;
  explicit ZipWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The DOS date and time of 1980-01-01 00:00:00 as one value: date in the
// high half (year 0 from 1980, month 1, day 1), time 0 in the low half.
inline constexpr unsigned long ZIP_EPOCH_DOS_TIME = ((0ul << 9) | (1ul << 5) | 1ul) << 16;

}  // namespace brindlow::diagnostics
