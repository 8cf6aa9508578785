#version 120
// In a square of sz pixels: an antialiased disc of radius rad around the centre, or, when
// frameWidth is not 0, a ring of that width whose outer edge is the radius.
varying vec2 texCoords;
uniform float sz;
uniform float rad;
uniform float frameWidth;
uniform vec4 color;

void main() {
  float d = length(texCoords * sz - vec2(sz * 0.5));
  float cover = clamp(rad - d + 0.5, 0.0, 1.0);
  if (frameWidth > 0.0) cover *= clamp(d - (rad - frameWidth) + 0.5, 0.0, 1.0);
  gl_FragColor = vec4(color.rgb, color.a * cover);
}
