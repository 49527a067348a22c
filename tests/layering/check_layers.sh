#!/usr/bin/env bash
# Fails when a file under src/ includes a folder of a higher layer. A folder may include its own layer
# and every layer below it; folders of one layer may include each other.
set -euo pipefail

src=${1:?usage: check_layers.sh <src folder>}

# Lowest first. http is the transport over utils only (the api layer uses it); arb is the
# translation-file format over utils only; l10n is the text catalogue any view or message can use;
# printer (still modules/printer until it moves) is label printing, a service; theme and widgets sit
# with the screens; main.cpp counts as app.
layers=(
    "utils"
    "models l10n http arb"
    "preferences"
    "database"
    "settings"
    "services printer translation modules"
    "api"
    "controllers"
    "screens widgets theme"
    "app"
)

# Folders built as libraries of their own, over utils only: they may not include the other folders of
# their layer, which live in libraries above them.
declare -A own_library=([http]=1 [models]=1 [arb]=1)

declare -A rank
for i in "${!layers[@]}"; do
    for folder in ${layers[$i]}; do
        rank[$folder]=$i
    done
done

failures=0
# One pass over every file: "<file>:<included path>" for each include of a path with a folder.
while IFS=: read -r file included; do
    relative=${file#"$src"/}
    folder=${relative%%/*}
    [[ $relative == */* ]] || folder=app
    target=${included%%/*}
    if [[ -z ${rank[$folder]+set} ]]; then
        echo "$relative: the folder $folder is not in the layer table"
        failures=$((failures + 1))
    elif [[ -n ${rank[$target]+set} ]] && ((rank[$target] > rank[$folder])); then
        echo "$relative includes $included: $target is above $folder"
        failures=$((failures + 1))
    elif [[ -n ${own_library[$folder]+set} && $target != "$folder" && -n ${rank[$target]+set} ]] &&
        ((rank[$target] == rank[$folder])); then
        echo "$relative includes $included: $folder is a library of its own, over utils only"
        failures=$((failures + 1))
    fi
done < <(grep -rH --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' "$src" |
         sed 's/^\([^:]*\):[^"]*"\([^"]*\)".*/\1:\2/' | sort)

if ((failures > 0)); then
    echo "$failures include(s) against the layer table"
    exit 1
fi
echo "layers hold"
