#!/usr/bin/env bash
# Builds the release modules and installs them into the user's plug-in folders.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake --preset release
cmake --build --preset release -j "$(nproc)"

vst3_dir="$HOME/.vst3"
clap_dir="$HOME/.clap"
mkdir -p "$vst3_dir"
artefacts="build/release/BrisalEQ_artefacts/Release"

rm -rf "$vst3_dir/BRISAL EQ.vst3"
cp -R "$artefacts/VST3/BRISAL EQ.vst3" "$vst3_dir/"
echo "Installed VST3: $vst3_dir/BRISAL EQ.vst3"

if [ -f "$artefacts/CLAP/BRISAL EQ.clap" ]; then
    mkdir -p "$clap_dir"
    install -m 755 "$artefacts/CLAP/BRISAL EQ.clap" "$clap_dir/BRISAL EQ.clap"
    echo "Installed CLAP: $clap_dir/BRISAL EQ.clap"
fi
