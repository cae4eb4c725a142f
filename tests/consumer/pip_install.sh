#!/usr/bin/env bash
# Installs the Python package from the checkout into a fresh virtual
# environment with pip, offline, as the README says, and uses it from
# outside the tree; then builds a wheel with python -m build.
#   pip_install.sh SOURCE_DIR PYTHON
set -euo pipefail
source=$1
python=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/moritanaka-pip-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$python" -m venv --system-site-packages "$work/env"
"$work/env/bin/pip" install --quiet --no-build-isolation --no-index "$source"
cd "$work"
"$work/env/bin/python" - <<'PYTHON'
import moritanaka
assert moritanaka.__file__.startswith(__import__("sys").prefix), moritanaka.__file__
r = moritanaka.aligned(matrix=(70, 0.33), reinforcement=(400, 0.2), aspect=5, vf=[0, 0.2])
assert abs(r["Eax"][1] - 116.2591962711424) < 1e-12, r["Eax"]
print("installed", moritanaka.__version__, "at", moritanaka.__file__)
PYTHON
"$python" -m build --wheel --no-isolation --outdir "$work/wheel" "$source" > /dev/null
ls "$work/wheel"/moritanaka-*.whl
