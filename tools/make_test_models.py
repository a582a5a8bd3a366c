"""Writes every stand-in model into the folder given on the command line.

Each module in models/ defines build(out_dir) and writes its own files; a
module is one real model's stand-in. Run with Debian's /usr/bin/python3,
which has the onnx module.
"""
import importlib.util
import pathlib
import sys


def main() -> int:
    out_dir = pathlib.Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    for path in sorted((pathlib.Path(__file__).parent / "models").glob("*.py")):
        loader_spec = importlib.util.spec_from_file_location(path.stem, path)
        module = importlib.util.module_from_spec(loader_spec)
        loader_spec.loader.exec_module(module)
        module.build(out_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
