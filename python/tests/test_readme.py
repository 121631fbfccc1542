"""python/README.md's example runs as it is shown, and the main README shows
the same one."""

import os
import re
import subprocess
import sys

import zolf
from conftest import ROOT

README = ROOT / "python" / "README.md"


def test_the_example_runs_and_writes_what_it_says(tmp_path):
    text = README.read_text()
    example = text[text.index("## An example"):]
    code = re.search(r"```python\n(.*?)```", example, re.S).group(1)
    (tmp_path / "samples").symlink_to(ROOT / "samples")
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)}, timeout=300)
    assert done.returncode == 0, done.stderr
    assert "(88200,) int32" in done.stdout and "(44100, 88200, 176400)" in done.stdout
    assert (tmp_path / "etude-spectrogram.png").stat().st_size > 0
    assert zolf.info(tmp_path / "etude-quieter.wav").frames == zolf.info(ROOT / "samples" / "fractal-etude.wav").frames



def test_the_main_readme_shows_the_same_example():
    def example_of(text: str) -> str:
        return re.search(r"```python\n(import matplotlib.*?)```", text, re.S).group(1)

    assert example_of((ROOT / "README.md").read_text()) == example_of(README.read_text())
