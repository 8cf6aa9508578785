#version 120
// A one-channel texture used as the alpha of a colour.
varying vec2 texCoords;
uniform sampler2D tex;
uniform vec4 color;

void main() { gl_FragColor = vec4(color.rgb, color.a * texture2D(tex, texCoords).r); }
