#include "common/library_pages.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/log.h"
#include "common/unique_fd.h"

namespace brindlow {
namespace {

const logging::Logger LOG("brindlow_app_lib::library_pages");

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

struct Span {
  std::uintptr_t start = 0;
  std::size_t length = 0;
};

struct Released {
  std::mutex mutex;
  std::vector<Span> spans;
  std::atomic<bool> any{false};
};

Released& released() {
  static Released state;
  return state;
}

std::uintptr_t page_size() {
  static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

struct Search {
  std::uintptr_t inside = 0;
  std::vector<Span> read_only;
};

// The read-only loadable segments of the object that holds `inside`, each
// cut to the whole pages it owns: a page it shares with a writable segment
// must keep its private copy.
int find_segments(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  bool holds = false;
  std::vector<Span> spans;
  const std::uintptr_t page = page_size();
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
    const std::uintptr_t end = start + header.p_memsz;
    if (search->inside >= start && search->inside < end) holds = true;
    if ((header.p_flags & PF_W) != 0 || header.p_filesz != header.p_memsz) continue;
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = end & ~(page - 1);
    if (last > first) spans.push_back({first, last - first});
  }
  if (!holds) return 0;
  search->read_only = std::move(spans);
  return 1;
}

// Runs of pages of `span` that are mapped and backed by the file, read
// from /proc/self/pagemap (bit 63: present; bit 61: a file page, not a
// private copy). Empty when the map cannot be read.
std::vector<Span> mapped_file_pages(int pagemap, const Span& span) {
  constexpr std::uint64_t PRESENT = std::uint64_t{1} << 63;
  constexpr std::uint64_t FILE_PAGE = std::uint64_t{1} << 61;
  const std::uintptr_t page = page_size();
  const std::size_t count = span.length / page;
  std::vector<std::uint64_t> entries(count);
  const auto offset = static_cast<off_t>(span.start / page * sizeof(std::uint64_t));
  const auto bytes = static_cast<ssize_t>(count * sizeof(std::uint64_t));
  if (::pread(pagemap, entries.data(), static_cast<std::size_t>(bytes), offset) != bytes) return {};
  std::vector<Span> runs;
  for (std::size_t i = 0; i < count; ++i) {
    if ((entries[i] & (PRESENT | FILE_PAGE)) != (PRESENT | FILE_PAGE)) continue;
    const std::uintptr_t at = span.start + i * page;
    if (!runs.empty() && runs.back().start + runs.back().length == at) {
      runs.back().length += page;
    } else {
      runs.push_back({at, page});
    }
  }
  return runs;
}

void touch_each_page(const Span& span) {
  const std::uintptr_t page = page_size();
  for (std::uintptr_t at = span.start; at < span.start + span.length; at += page) {
    (void)*reinterpret_cast<const volatile unsigned char*>(at);
  }
}

}  // namespace

namespace {

// Releases the mapped file pages of the read-only segments of the library
// that holds `inside`, each released run added to `released`.
std::size_t release_pages_of(const void* inside, std::vector<Span>& released) {
  if (!inside) return 0;
  Search search{reinterpret_cast<std::uintptr_t>(inside), {}};
  if (dl_iterate_phdr(find_segments, &search) == 0) return 0;
  UniqueFd pagemap(::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC));
  if (!pagemap.valid()) return 0;
  std::size_t bytes = 0;
  for (const Span& segment : search.read_only) {
    for (const Span& run : mapped_file_pages(pagemap.get(), segment)) {
      if (::madvise(reinterpret_cast<void*>(run.start), run.length, MADV_DONTNEED) != 0) continue;
      released.push_back(run);
      bytes += run.length;
    }
  }
  return bytes;
}

}  // namespace

std::size_t release_library_pages(const void* inside) {
  Released& state = released();
  std::lock_guard lock(state.mutex);
  const std::size_t bytes = release_pages_of(inside, state.spans);
  if (bytes > 0) state.any.store(true);
  return bytes;
}

std::size_t restore_library_pages() {
  Released& state = released();
  std::vector<Span> spans;
  {
    std::lock_guard lock(state.mutex);
    spans.swap(state.spans);
    state.any.store(false);
  }
  std::size_t bytes = 0;
  for (const Span& span : spans) {
    // Older kernels lack the populate advice; reading each page maps it too.
    if (::madvise(reinterpret_cast<void*>(span.start), span.length, MADV_POPULATE_READ) != 0) touch_each_page(span);
    bytes += span.length;
  }
  return bytes;
}

bool library_pages_released() { return released().any.load(); }

void restore_library_pages_in_background() {
  if (!library_pages_released()) return;
  try {
    std::thread([] {
      const std::size_t bytes = restore_library_pages();
      LOG.debug("[memory] {:.1f} MiB of library pages mapped again", static_cast<double>(bytes) / (1024.0 * 1024.0));
    }).detach();
  } catch (const std::system_error& e) {
    LOG.warn("Library pages not mapped ahead, they fault back in as they run: {}", e.what());
  }
}

}  // namespace brindlow
