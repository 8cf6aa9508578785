#version 120
// pending: the area pick of the brush's carried colour.
// Until then it copies its source texture. Passes never sample their own render target: they
// read a copy (src) of the area they write.
varying vec2 texCoords;
uniform sampler2D src;

void main() { gl_FragColor = texture2D(src, texCoords); }
