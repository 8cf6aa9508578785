#!/usr/bin/env bash
# Writes a copy of Debian's ImageMagick policy with the pixel-cache caps lifted into folder $1;
# the caller exports MAGICK_CONFIGURE_PATH=$1. The default caps (1 GiB of disk) are less than the
# benchmarks' layers need, and convert then fails.
set -euo pipefail
sed -e 's/name="memory" value="[^"]*"/name="memory" value="16GiB"/' \
    -e 's/name="map" value="[^"]*"/name="map" value="16GiB"/' \
    -e 's/name="disk" value="[^"]*"/name="disk" value="16GiB"/' \
    -e 's/name="area" value="[^"]*"/name="area" value="2GP"/' \
    /etc/ImageMagick-6/policy.xml >"$1/policy.xml"
