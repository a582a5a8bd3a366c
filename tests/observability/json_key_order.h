#pragma once
// Reads JSON texts back with Python's own parser and reports the key order
// of every object it meets, so key order is checked by a reader that is not
// ours.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::observability::testing {

// For each line of `jsonl`, the key lists of its objects in the order the
// parser completes them (inner objects before the one holding them), each
// list joined by ",", the lists joined by "|". A line Python cannot parse
// comes back as "ERROR: ...".
inline std::vector<std::string> python_key_orders(const std::string& jsonl) {
  brindlow::testing::TempDir dir;
  brindlow::testing::write_file(dir / "lines.jsonl", jsonl);
  static const char* SCRIPT = R"PY(
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    for line in f.read().split("\n")[:-1]:
        seen = []
        def hook(pairs):
            seen.append(",".join(k for k, _ in pairs))
            return dict(pairs)
        try:
            json.loads(line, object_pairs_hook=hook)
            print("|".join(seen))
        except Exception as e:
            print("ERROR: " + str(e))
)PY";
  auto result = brindlow::testing::run_process({"/usr/bin/python3", "-c", SCRIPT, (dir / "lines.jsonl").string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < result.out.size()) {
    std::size_t end = result.out.find('\n', start);
    if (end == std::string::npos) end = result.out.size();
    out.push_back(result.out.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace brindlow::observability::testing
