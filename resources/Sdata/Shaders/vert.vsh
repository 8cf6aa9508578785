#version 120
// Shared vertex stage of the painting passes: the quad fills the viewport, which selects the
// target area; texCoords run 0..1 across it.
attribute vec3 position;
varying vec2 texCoords;

void main() {
  texCoords = (position.xy + 1.0) * 0.5;
  gl_Position = vec4(position, 1.0);
}
