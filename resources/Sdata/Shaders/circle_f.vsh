#version 120
// pending: the GPU dab (round fall-off, brush form and texture, per-dab dynamics) over a copy of the stroke tile.
// Until then it copies its source texture. Passes never sample their own render target: they
// read a copy (src) of the area they write.
varying vec2 texCoords;
uniform sampler2D src;

void main() { gl_FragColor = texture2D(src, texCoords); }
