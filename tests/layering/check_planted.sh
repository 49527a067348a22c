#!/usr/bin/env bash
# The layer check over a planted tree: it must fail, naming exactly the planted faults (a widget header
# in a controller, in a service and in a view model; a card that includes a screen) and none of the
# allowed includes beside them.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
qt_widgets=${1:?usage: check_planted.sh <QtWidgets include folder>}

output=$("$here/check_layers.sh" "$here/planted/src" "$qt_widgets")
status=$?
if ((status == 0)); then
    echo "the layer check passed a tree with planted faults"
    exit 1
fi
if ! diff <(printf '%s\n' "$output") "$here/planted/expected.txt"; then
    echo "the layer check's report differs from the planted faults (above: < got, > expected)"
    exit 1
fi
echo "planted faults found"
