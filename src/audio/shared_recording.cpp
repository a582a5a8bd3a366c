/*
 * Stores a growing signal in fixed-size blocks and hands out snapshots that share them. Writer and
 * snapshots locate a sample the same way: first_offset_ plus its index, divided by the block size,
 * gives the block and the place inside it. The mutex guards the writer's bookkeeping; walking a
 * snapshot takes no lock, because it has its own pointers, offset and size.
 */
#include "audio/shared_recording.h"

#include <algorithm>

namespace brindlow::audio {

void RecordingView::for_each_span(std::size_t begin, std::size_t end,
                                  const std::function<void(std::span<const float>)>& visit) const {
  end = std::min(end, size_);
  if (begin >= end) return;
  // With first_offset_ 30,000 and begin 5,000, absolute is 35,000: block 1, offset 2,232.
  std::size_t absolute = first_offset_ + begin;
  std::size_t remaining = end - begin;
  std::size_t index = absolute / SHARED_RECORDING_BLOCK_SAMPLES;
  std::size_t offset = absolute % SHARED_RECORDING_BLOCK_SAMPLES;
  while (remaining > 0 && index < blocks_.size()) {
    const Block& block = *blocks_[index];
    const std::size_t take = std::min(remaining, SHARED_RECORDING_BLOCK_SAMPLES - offset);
    visit(std::span<const float>(block.data() + offset, take));
    remaining -= take;
    offset = 0;
    ++index;
  }
}

std::vector<float> RecordingView::copy_range(std::size_t begin, std::size_t end) const {
  std::vector<float> out;
  end = std::min(end, size_);
  if (begin >= end) return out;
  out.reserve(end - begin);
  for_each_span(begin, end, [&](std::span<const float> piece) { out.insert(out.end(), piece.begin(), piece.end()); });
  return out;
}

void SharedRecording::append(std::span<const float> samples) {
  std::lock_guard lock(mutex_);
  while (!samples.empty()) {
    const std::size_t used = (first_offset_ + size_) % SHARED_RECORDING_BLOCK_SAMPLES;
    // Here the end sits on a block boundary, so used is 0. The new block gets its full length at
    // once, so later writes never move samples a view is reading.
    if (blocks_.empty() || first_offset_ + size_ == blocks_.size() * SHARED_RECORDING_BLOCK_SAMPLES) {
      // Full blocks are never written again: a view may be reading them.
      blocks_.push_back(std::make_shared<Block>(SHARED_RECORDING_BLOCK_SAMPLES));
    }
    Block& last = *blocks_.back();
    const std::size_t take = std::min(samples.size(), SHARED_RECORDING_BLOCK_SAMPLES - used);
    std::copy_n(samples.begin(), take, last.begin() + static_cast<std::ptrdiff_t>(used));
    size_ += take;
    samples = samples.subspan(take);
  }
}

void SharedRecording::trim_to_limit(std::size_t limit) {
  std::lock_guard lock(mutex_);
  if (size_ <= limit) return;
  // Only the start moves: cutting 100,000 samples to 60,000 from offset 0 gives 40,000, then one
  // block is released and 7,232 remains.
  first_offset_ += size_ - limit;
  size_ = limit;
  while (first_offset_ >= SHARED_RECORDING_BLOCK_SAMPLES && !blocks_.empty()) {
    blocks_.pop_front();
    first_offset_ -= SHARED_RECORDING_BLOCK_SAMPLES;
  }
}

void SharedRecording::clear() {
  std::lock_guard lock(mutex_);
  blocks_.clear();
  first_offset_ = size_ = 0;
}

std::size_t SharedRecording::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

RecordingView SharedRecording::view() const {
  std::lock_guard lock(mutex_);
  RecordingView view;
  // Copied under the same lock as offset and size, so all three describe one moment.
  view.blocks_.assign(blocks_.begin(), blocks_.end());
  view.first_offset_ = first_offset_;
  view.size_ = size_;
  return view;
}

}  // namespace brindlow::audio
