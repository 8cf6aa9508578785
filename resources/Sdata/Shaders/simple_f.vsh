#version 120
// Plain copy of a texture; the passes use it to copy an area before they render over it, so
// that no pass samples its own render target.
varying vec2 texCoords;
uniform sampler2D src;

void main() { gl_FragColor = texture2D(src, texCoords); }
