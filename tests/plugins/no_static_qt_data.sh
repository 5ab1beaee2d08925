#!/usr/bin/env bash
# A plug-in library is unloaded while the host runs on; whatever Qt keeps of it afterwards (a string, a
# font family, a metaobject or meta-type) then points into unmapped memory. This check keeps such data out
# of the plug-ins:
#   1. no plug-in library defines a metaobject (Q_OBJECT, Q_GADGET) of its own;
#   2. no source compiled into a plug-in makes Qt data of static storage (string literals held by
#      QString/QByteArray, raw-data strings, registered meta-types).
#   no_static_qt_data.sh SOURCE_ROOT DLL_FOLDER
set -euo pipefail
root=$1
dll=$2
failed=0

for library in "$dll"/*.so; do
    defined=$(nm -C --defined-only "$library" | grep -E 'staticMetaObject|qt_meta_stringdata' || true)
    if [ -n "$defined" ]; then
        echo "$(basename "$library") defines a metaobject:"
        echo "$defined" | head -n 5
        failed=1
    fi
done

# Comments are taken off before the search, so that a comment may name what it forbids.
pattern='QStringLiteral|QByteArrayLiteral|"_s\b|"_ba\b|"_L1\b|fromRawData|Q_OBJECT|Q_GADGET|Q_DECLARE_METATYPE|qRegisterMetaType|Q_PROPERTY|Q_ENUM'
while IFS= read -r -d '' file; do
    hits=$(sed 's://.*$::' "$file" | grep -nE "$pattern" || true)
    if [ -n "$hits" ]; then
        echo "${file#"$root"/}: Qt data of static storage in plug-in code:"
        echo "$hits"
        failed=1
    fi
done < <(find "$root/plugin" "$root/plugins" "$root/plugin_interface" "$root/platform/ui" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.in' \) -print0)

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "no plug-in hands Qt data of static storage"
