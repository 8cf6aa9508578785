#version 120
// A texture repeated cor times across the rectangle, with an opacity.
varying vec2 texCoords;
uniform sampler2D tex;
uniform vec2 cor;
uniform float opacity;

void main() {
  vec4 t = texture2D(tex, texCoords * cor);
  gl_FragColor = vec4(t.rgb, t.a * opacity);
}
