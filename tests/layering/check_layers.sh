#!/usr/bin/env bash
# Fails when a file under src/ includes a folder of a higher layer, or when a file below the views
# includes a header of the widget toolkit. A folder may include its own layer and every layer below it;
# folders of one layer may include each other.
set -euo pipefail

src=${1:?usage: check_layers.sh <src folder> <QtWidgets include folder>}
qt_widgets=${2:?usage: check_layers.sh <src folder> <QtWidgets include folder>}

# Lowest first. http is the transport over utils only (the api layer uses it); arb is the
# translation-file format over utils only; l10n is the text catalogue any view or message can use;
# printer is label printing, a service; widgets and theme are the pieces the screens are built of;
# main.cpp counts as app.
layers=(
    "utils"
    "models l10n http arb"
    "preferences"
    "database"
    "settings"
    "services printer translation"
    "api"
    "controllers"
    "widgets theme"
    "screens"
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

# The widget toolkit is for the views: nothing up to the controllers, and no view model (a models/
# folder at any depth), includes one of its headers (<QLabel>, <QtWidgets/QWidget>, <qwidget.h> …).
declare -A widget_header
while IFS= read -r header; do
    widget_header[$header]=1
done < <(ls "$qt_widgets")
if ((${#widget_header[@]} == 0)); then
    echo "no QtWidgets headers in $qt_widgets"
    exit 1
fi

failures=0
fail() {
    echo "$1"
    failures=$((failures + 1))
}

# One pass over every file: "<file>:<included path>" for each include of a path with a folder.
while IFS=: read -r file included; do
    relative=${file#"$src"/}
    folder=${relative%%/*}
    [[ $relative == */* ]] || folder=app
    target=${included%%/*}
    if [[ -z ${rank[$folder]+set} ]]; then
        fail "$relative: the folder $folder is not in the layer table"
    elif [[ -n ${rank[$target]+set} ]] && ((rank[$target] > rank[$folder])); then
        fail "$relative includes $included: $target is above $folder"
    elif [[ -n ${own_library[$folder]+set} && $target != "$folder" && -n ${rank[$target]+set} ]] &&
        ((rank[$target] == rank[$folder])); then
        fail "$relative includes $included: $folder is a library of its own, over utils only"
    fi
done < <(grep -rH --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' "$src" |
         sed 's/^\([^:]*\):[^"]*"\([^"]*\)".*/\1:\2/' | sort)

# One pass over every include in angle brackets.
while IFS=: read -r file included; do
    relative=${file#"$src"/}
    folder=${relative%%/*}
    [[ $relative == */* ]] || folder=app
    [[ $included == QtWidgets/* || $included == QtWidgets || -n ${widget_header[$included]+set} ]] || continue
    if [[ /$relative == */models/* ]]; then
        fail "$relative includes <$included>: a view model holds no widget"
    elif [[ -n ${rank[$folder]+set} ]] && ((rank[$folder] <= rank[controllers])); then
        fail "$relative includes <$included>: widgets are for the layers above controllers"
    fi
done < <(grep -rH --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*>' "$src" |
         sed 's/^\([^:]*\):[^<]*<\([^>]*\)>.*/\1:\2/' | sort)

if ((failures > 0)); then
    echo "$failures include(s) against the layer table"
    exit 1
fi
echo "layers hold"
