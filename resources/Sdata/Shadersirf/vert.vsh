#version 120
// Shared vertex stage of the interface programs: the quad (-1..1) becomes the unit square that
// the kit's matrix VP places in pixels; texCoords run from (0, 0) at the shape's top-left corner
// to (1, 1) at its bottom-right.
attribute vec3 position;
uniform mat4 VP;
varying vec2 texCoords;

void main() {
  vec2 uv = (position.xy + 1.0) * 0.5;
  texCoords = uv;
  gl_Position = VP * vec4(uv, 0.0, 1.0);
}
