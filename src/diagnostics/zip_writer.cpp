/*
 * Writes Deflate archives through minizip, giving the library stdio callbacks so that it works on
 * a descriptor already opened and checked here. Data goes from write into the library, which calls
 * back into the io_ functions; on failure these leave an errno in the shared ZipWriterIo, to be
 * turned into text later. The open-entry flag and the null archive handle enforce the order of
 * calls: write needs an open entry, and after finish nothing more is accepted.
 */
#include "diagnostics/zip_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <zip.h>

#include "common/os_error.h"

namespace brindlow::diagnostics {

// The archive library writes through the io_ functions below, on a stream
// opened by us: the library's own file functions would follow a link in the
// last component. Named outside the anonymous namespace because the
// writer's state holds one.
struct ZipWriterIo {
  FILE* file = nullptr;
  // Set only when a callback fails and not reset afterwards, so 0 means that no failure has been
  // recorded.
  int last_errno = 0;
};

namespace {

// "Version made by": Unix (3) in the high byte, format version 2.0 (20) in
// the low one, so readers take the high half of the external attributes as
// the file's mode.
constexpr uLong MADE_BY_UNIX = (3u << 8) | 20u;
constexpr uLong UNIX_FILE_MODE = S_IFREG | 0644;
// General-purpose flag bit 11: the name is UTF-8.
constexpr uLong NAME_IS_UTF8 = 1u << 11;

// Ignores the file name and mode the library passes and hands back the stream from create, so the
// path is not resolved a second time.
voidpf io_open(voidpf opaque, const void*, int) { return static_cast<ZipWriterIo*>(opaque)->file; }

uLong io_read(voidpf opaque, voidpf stream, void* buffer, uLong size) {
  const std::size_t got = std::fread(buffer, 1, size, static_cast<FILE*>(stream));
  // A short read can simply be the end of the file, so errno is kept only when the stream reports
  // an error.
  if (got < size && std::ferror(static_cast<FILE*>(stream))) static_cast<ZipWriterIo*>(opaque)->last_errno = errno;
  return static_cast<uLong>(got);
}

uLong io_write(voidpf opaque, voidpf stream, const void* buffer, uLong size) {
  const std::size_t put = std::fwrite(buffer, 1, size, static_cast<FILE*>(stream));
  if (put < size) static_cast<ZipWriterIo*>(opaque)->last_errno = errno;
  return static_cast<uLong>(put);
}

ZPOS64_T io_tell(voidpf, voidpf stream) {
  const off_t at = ::ftello(static_cast<FILE*>(stream));
  return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long io_seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
  int whence = SEEK_SET;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) whence = SEEK_CUR;
  if (origin == ZLIB_FILEFUNC_SEEK_END) whence = SEEK_END;
  if (::fseeko(static_cast<FILE*>(stream), static_cast<off_t>(offset), whence) != 0) {
    static_cast<ZipWriterIo*>(opaque)->last_errno = errno;
    return -1;
  }
  return 0;
}

int io_close(voidpf opaque, voidpf stream) {
  auto* io = static_cast<ZipWriterIo*>(opaque);
  // Cleared before fclose, which ends the stream even when it fails. create reads this field to
  // learn whether the library has already closed the file.
  io->file = nullptr;
  // fclose flushes what stdio still buffers, so a full disk may show up only here.
  if (std::fclose(static_cast<FILE*>(stream)) != 0) {
    io->last_errno = errno;
    return EOF;
  }
  return 0;
}

int io_error(voidpf, voidpf stream) { return std::ferror(static_cast<FILE*>(stream)); }

bool is_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

// Lives on the heap because the library keeps a pointer to `io` as its opaque argument: moving a
// ZipWriter moves only the unique_ptr, and that address stays valid.
struct ZipWriter::State {
  ZipWriterIo io;
  zlib_filefunc64_def functions{};
  zipFile zip = nullptr;
  bool entry_open = false;

  std::string status_text(int status) const {
    switch (status) {
      // An I/O failure without a recorded errno is reported as EIO, since error 0 would read as
      // success.
      case ZIP_ERRNO: return os_error_text(io.last_errno != 0 ? io.last_errno : EIO);
      case ZIP_PARAMERROR: return "invalid parameter";
      case ZIP_BADZIPFILE: return "bad zip file";
      case ZIP_INTERNALERROR: return "internal error";
      default: return "zip error " + std::to_string(status);
    }
  }

  Result<void> close_entry() {
    if (!entry_open) return ok();
    // Cleared before the call, so an entry whose closing fails is not closed again by finish or
    // the destructor.
    entry_open = false;
    const int status = zipCloseFileInZip(zip);
    if (status != ZIP_OK) return err(status_text(status));
    return ok();
  }
};

ZipWriter::ZipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;

ZipWriter::~ZipWriter() {
  // state_ is null in a moved-from writer, and zip is null after finish. Errors from the closing
  // below are dropped, so a caller that must know the archive is complete has to call finish.
  if (!state_ || !state_->zip) return;
  (void)state_->close_entry();
  zipClose(state_->zip, nullptr);
}

Result<ZipWriter> ZipWriter::create(const std::filesystem::path& path) {
  // Without blocking, and emptied only once it shows as a regular file: a
  // FIFO or device at the path is refused, never waited on or truncated.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return err(os_error_text(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return err(std::string("not a regular file"));
  }
  // Setting the status flags to 0 drops O_NONBLOCK, which was needed only while opening.
  if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
    // Saved first, because close may overwrite errno.
    const int saved = errno;
    ::close(fd);
    return err(os_error_text(saved));
  }
  // On success the stream owns the descriptor, so from here on fclose alone closes it.
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    const int saved = errno;
    ::close(fd);
    return err(os_error_text(saved));
  }
  auto state = std::make_unique<State>();
  state->io.file = file;
  state->functions.zopen64_file = io_open;
  state->functions.zread_file = io_read;
  state->functions.zwrite_file = io_write;
  state->functions.ztell64_file = io_tell;
  state->functions.zseek64_file = io_seek;
  state->functions.zclose_file = io_close;
  state->functions.zerror_file = io_error;
  state->functions.opaque = &state->io;
  state->zip = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &state->functions);
  if (!state->zip) {
    // Still non-null only if the library has not called io_close; without this test the stream
    // could be closed twice.
    if (state->io.file) std::fclose(state->io.file);
    return err(std::string("failed to start the archive"));
  }
  return ZipWriter(std::move(state));
}

Result<void> ZipWriter::begin_entry(std::string_view name) {
  if (!state_ || !state_->zip) return err(std::string("the archive is closed"));
  BRINDLOW_TRY(state_->close_entry());
  zip_fileinfo info{};
  info.dosDate = ZIP_EPOCH_DOS_TIME;
  // The mode 0100644 is 0x81A4, which gives 0x81A40000 here.
  info.external_fa = UNIX_FILE_MODE << 16;
  // A string_view need not end in a zero byte, and the library takes a C string.
  const std::string entry_name(name);
  // Negative window bits select raw Deflate without the zlib header, as zip entries require. With
  // zip64 at 0 an entry is limited to 32-bit sizes.
  const int status = zipOpenNewFileInZip4_64(
      state_->zip, entry_name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
      0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, MADE_BY_UNIX,
      is_ascii(name) ? 0 : NAME_IS_UTF8, /*zip64=*/0);
  if (status != ZIP_OK) return err(state_->status_text(status));
  state_->entry_open = true;
  return ok();
}

Result<void> ZipWriter::write(std::string_view bytes) {
  if (!state_ || !state_->entry_open) return err(std::string("no entry is open"));
  // The library takes at most an unsigned int per call.
  constexpr std::size_t STEP = 1u << 30;
  // For example, 2.5 GiB goes out as 1, 1 and 0.5 GiB. Empty input makes no call and succeeds; a
  // failure part-way leaves the earlier steps in the entry.
  for (std::size_t done = 0; done < bytes.size(); done += STEP) {
    const std::size_t n = std::min(STEP, bytes.size() - done);
    const int status = zipWriteInFileInZip(state_->zip, bytes.data() + done, static_cast<unsigned>(n));
    if (status != ZIP_OK) return err(state_->status_text(status));
  }
  return ok();
}

Result<void> ZipWriter::finish() {
  if (!state_ || !state_->zip) return err(std::string("the archive is closed"));
  // Kept rather than returned at once, so the archive is closed even when its last entry fails;
  // that earlier error is then the one reported.
  Result<void> closed = state_->close_entry();
  const int status = zipClose(state_->zip, nullptr);
  // zipClose frees the handle whatever its status, so it must not reach the destructor.
  state_->zip = nullptr;
  if (closed.is_err()) return closed;
  if (status != ZIP_OK) return err(state_->status_text(status));
  return ok();
}

}  // namespace brindlow::diagnostics
