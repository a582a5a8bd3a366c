/*
 * Walks a model's encoded messages from the outermost inward and collects the file name of each
 * tensor kept outside the model. Reader moves through the stream and counts its position; Walk has
 * one method per message kind, and each is given the absolute offset where its message ends. The
 * methods share the one Reader, so whatever one of them reads moves the position for its callers
 * as well. A false from a nested method passes up through the callers, and the result is then an
 * empty list.
 */
#include "speech/parakeet/onnx_external_data.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>

namespace brindlow::speech::parakeet::execution {
namespace {

// Field numbers of onnx.proto that lead to a tensor's external data.
constexpr std::uint32_t MODEL_GRAPH = 7;
constexpr std::uint32_t GRAPH_NODE = 1;
constexpr std::uint32_t GRAPH_INITIALIZER = 5;
constexpr std::uint32_t GRAPH_SPARSE_INITIALIZER = 15;
constexpr std::uint32_t NODE_ATTRIBUTE = 5;
constexpr std::uint32_t ATTRIBUTE_TENSOR = 5;
constexpr std::uint32_t ATTRIBUTE_GRAPH = 6;
constexpr std::uint32_t ATTRIBUTE_TENSORS = 10;
constexpr std::uint32_t ATTRIBUTE_GRAPHS = 11;
constexpr std::uint32_t ATTRIBUTE_SPARSE_TENSOR = 22;
constexpr std::uint32_t ATTRIBUTE_SPARSE_TENSORS = 23;
constexpr std::uint32_t SPARSE_VALUES = 1;
constexpr std::uint32_t SPARSE_INDICES = 2;
constexpr std::uint32_t TENSOR_EXTERNAL_DATA = 13;
constexpr std::uint32_t ENTRY_KEY = 1;
constexpr std::uint32_t ENTRY_VALUE = 2;

// Sub-graphs nest (If, Loop, Scan); a file nesting deeper is not a model.
constexpr int MAX_DEPTH = 64;
// A location is a file name; anything longer is not one.
constexpr std::uint64_t MAX_LOCATION_BYTES = 4096;

// The low three bits of a field's key. The missing values 3 and 4 mark groups, which `fields`
// refuses in its default case.
enum class Wire : std::uint32_t { Varint = 0, Fixed64 = 1, Bytes = 2, Fixed32 = 5 };

class Reader {
 public:
  explicit Reader(std::ifstream& in) : in_(in) {}

  std::uint64_t offset() const { return offset_; }

  // Seven bits per byte, lowest group first; a set top bit says that another byte follows. The
  // bytes AC 02 give 0x2C + (2 << 7) = 300. A value still unfinished after ten bytes is refused,
  // as is one cut off by the end of the file.
  std::optional<std::uint64_t> varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const int c = in_.get();
      if (c == std::char_traits<char>::eof()) return std::nullopt;
      ++offset_;
      value |= static_cast<std::uint64_t>(c & 0x7F) << shift;
      if ((c & 0x80) == 0) return value;
    }
    return std::nullopt;
  }

  // The test subtracts rather than adds, since offset_ + bytes could wrap round for a huge length.
  // It is needed because a seek past the end of a file can succeed.
  bool skip(std::uint64_t bytes) {
    if (bytes > end_of_file_ - offset_) return false;
    offset_ += bytes;
    in_.seekg(static_cast<std::streamoff>(offset_));
    return static_cast<bool>(in_);
  }

  std::optional<std::string> bytes(std::uint64_t n) {
    // Tested before the string is made, so a false length cannot ask for a huge allocation.
    if (n > end_of_file_ - offset_) return std::nullopt;
    std::string out(n, '\0');
    if (!in_.read(out.data(), static_cast<std::streamsize>(n))) return std::nullopt;
    offset_ += n;
    return out;
  }

  // Must be set before the first skip or bytes: both work out from it how much is left.
  void set_end_of_file(std::uint64_t end) { end_of_file_ = end; }

 private:
  std::ifstream& in_;
  std::uint64_t offset_ = 0;
  std::uint64_t end_of_file_ = 0;
};

// One field's header as the visitor sees it. Scalar fields are consumed without a visit, so a
// visitor only meets Bytes fields, with `length` filled in.
struct Field {
  std::uint32_t number = 0;
  Wire wire = Wire::Varint;
  std::uint64_t length = 0;  // of a Bytes field
};

class Walk {
 public:
  explicit Walk(Reader& reader) : reader_(reader) {}

  // Calls `visit` for each field of the message ending at `end`; a Bytes
  // field the visitor leaves unread is skipped. False on a malformed file.
  template <class Visit>
  bool fields(std::uint64_t end, Visit&& visit) {
    while (reader_.offset() < end) {
      auto key = reader_.varint();
      if (!key) return false;
      Field field;
      // The key packs number and wire type: 0x3A is 58 = 7 * 8 + 2, so field 7 of type Bytes,
      // which at the top level is MODEL_GRAPH.
      field.number = static_cast<std::uint32_t>(*key >> 3);
      field.wire = static_cast<Wire>(*key & 7);
      switch (field.wire) {
        case Wire::Varint:
          if (!reader_.varint()) return false;
          continue;
        case Wire::Fixed64:
          if (!reader_.skip(8)) return false;
          continue;
        case Wire::Fixed32:
          if (!reader_.skip(4)) return false;
          continue;
        case Wire::Bytes: {
          auto length = reader_.varint();
          if (!length || *length > end - reader_.offset()) return false;
          field.length = *length;
          const std::uint64_t field_end = reader_.offset() + *length;
          if (!visit(field, field_end)) return false;
          // A visitor that descended has usually consumed the field, and one that just returned
          // true has read nothing; the skip covers both. The test after it catches a visitor that
          // read too far.
          if (reader_.offset() < field_end && !reader_.skip(field_end - reader_.offset())) return false;
          if (reader_.offset() != field_end) return false;
          continue;
        }
        default:
          return false;  // groups: never written by any ONNX exporter
      }
    }
    // The loop also stops when a scalar ran over `end`, so only an exact match shows that the
    // message was well formed.
    return reader_.offset() == end;
  }

  // `depth` counts graphs within graphs, not messages: the model's own graph is 0 and only
  // `attribute` adds one. Depth 64 is still read and 65 fails the whole walk, which bounds the
  // recursion on the stack.
  bool graph(std::uint64_t end, int depth) {
    if (depth > MAX_DEPTH) return false;
    return fields(end, [&](const Field& f, std::uint64_t field_end) {
      switch (f.number) {
        case GRAPH_NODE: return node(field_end, depth);
        case GRAPH_INITIALIZER: return tensor(field_end);
        case GRAPH_SPARSE_INITIALIZER: return sparse_tensor(field_end);
        default: return true;
      }
    });
  }

  std::vector<std::string> locations;

 private:
  bool node(std::uint64_t end, int depth) {
    return fields(end, [&](const Field& f, std::uint64_t field_end) {
      return f.number == NODE_ATTRIBUTE ? attribute(field_end, depth) : true;
    });
  }

  // Single and repeated fields share a case because a repeated message is encoded as one Bytes
  // field per element, so the visitor is called once for each.
  bool attribute(std::uint64_t end, int depth) {
    return fields(end, [&](const Field& f, std::uint64_t field_end) {
      switch (f.number) {
        case ATTRIBUTE_TENSOR:
        case ATTRIBUTE_TENSORS: return tensor(field_end);
        case ATTRIBUTE_GRAPH:
        case ATTRIBUTE_GRAPHS: return graph(field_end, depth + 1);
        case ATTRIBUTE_SPARSE_TENSOR:
        case ATTRIBUTE_SPARSE_TENSORS: return sparse_tensor(field_end);
        default: return true;
      }
    });
  }

  // The values and the indices are ordinary tensors, and either may be stored outside.
  bool sparse_tensor(std::uint64_t end) {
    return fields(end, [&](const Field& f, std::uint64_t field_end) {
      return f.number == SPARSE_VALUES || f.number == SPARSE_INDICES ? tensor(field_end) : true;
    });
  }

  // External data is a list of key and value entries, each visited by itself; the tensor's other
  // fields, its contents among them, are left for `fields` to skip.
  bool tensor(std::uint64_t end) {
    return fields(end, [&](const Field& f, std::uint64_t field_end) {
      return f.number == TENSOR_EXTERNAL_DATA ? entry(field_end) : true;
    });
  }

  // Key and value are gathered first and judged once the message has ended, because an encoder may
  // write the two fields in either order.
  bool entry(std::uint64_t end) {
    std::optional<std::string> key;
    std::optional<std::string> value;
    const bool parsed = fields(end, [&](const Field& f, std::uint64_t) {
      if (f.number != ENTRY_KEY && f.number != ENTRY_VALUE) return true;
      // Applies to keys and values alike, whatever the entry is about; one that is too long fails
      // the whole walk.
      if (f.length > MAX_LOCATION_BYTES) return false;
      auto text = reader_.bytes(f.length);
      if (!text) return false;
      (f.number == ENTRY_KEY ? key : value) = std::move(text);
      return true;
    });
    if (!parsed) return false;
    // An entry without a key compares unequal to "location" and is dropped here. Many tensors
    // often share one file, so a name already listed is not added again.
    if (key == "location" && value && !value->empty() &&
        std::find(locations.begin(), locations.end(), *value) == locations.end()) {
      locations.push_back(std::move(*value));
    }
    return true;
  }

  Reader& reader_;
};

}  // namespace

std::vector<std::string> external_data_locations(const std::filesystem::path& model_path) {
  std::ifstream in(model_path, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  // tellg gives -1 on failure, so this covers both an unreadable size and an empty file, and keeps
  // the cast below from turning -1 into a huge length.
  if (size <= 0) return {};
  in.seekg(0);
  Reader reader(in);
  reader.set_end_of_file(static_cast<std::uint64_t>(size));
  Walk walk(reader);
  const bool parsed = walk.fields(static_cast<std::uint64_t>(size), [&](const Field& f, std::uint64_t field_end) {
    return f.number == MODEL_GRAPH ? walk.graph(field_end, 0) : true;
  });
  // Names collected before the failure are dropped too: the list is complete or empty.
  if (!parsed) return {};
  // The move is written out because a member of a local object is not moved from implicitly on
  // return.
  return std::move(walk.locations);
}

}  // namespace brindlow::speech::parakeet::execution
