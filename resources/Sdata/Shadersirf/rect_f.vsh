#version 120
// Rectangle of width x height pixels with rounded corners (all four, or the top two when botFl
// is 0), an optional top-to-bottom gradient and an optional one-pixel frame along the outline.
varying vec2 texCoords;
uniform float width;
uniform float height;
uniform float rad;
uniform int botFl;
uniform vec4 color;
uniform vec4 secondColor;
uniform vec4 frameColor;
uniform int frameFl;
uniform int frameOnlyFl;
uniform int gradFl;

void main() {
  vec2 size = vec2(width, height);
  vec2 p = texCoords * size;
  vec2 halfSize = size * 0.5;
  float r = min(rad, min(halfSize.x, halfSize.y));
  if (botFl == 0 && p.y > halfSize.y) r = 0.0;
  vec2 q = abs(p - halfSize) - (halfSize - vec2(r));
  // Signed distance to the outline in pixels, negative inside.
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
  float cover = clamp(0.5 - d, 0.0, 1.0);
  vec4 fill = color;
  if (gradFl == 1) fill = mix(color, secondColor, texCoords.y);
  float line = clamp(1.5 + d, 0.0, 1.0);  // the outermost pixel inside the outline
  vec4 c;
  if (frameOnlyFl == 1) {
    c = vec4(frameColor.rgb, frameColor.a * line);
  } else if (frameFl == 1) {
    c = mix(fill, frameColor, line);
  } else {
    c = fill;
  }
  gl_FragColor = vec4(c.rgb, c.a * cover);
}
