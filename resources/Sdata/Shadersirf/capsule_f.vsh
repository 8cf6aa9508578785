#version 120
// A bar of width x height pixels with semicircular ends (left and right, or top and bottom when
// vertFl is 1). With gradFl the fill along the bar comes from the slider-gradient texture:
// texel 0 holds the stop count, texels 1..n (next, position, flag, 0), texels n+1..2n the colours.
varying vec2 texCoords;
uniform float width;
uniform float height;
uniform int vertFl;
uniform vec4 color;
uniform int gradFl;
uniform sampler1D gradTexture;
uniform float vertGrad;

vec4 texel(float i) { return texture1D(gradTexture, (i + 0.5) / 256.0); }

vec4 gradientAt(float t) {
  float n = texel(0.0).r;
  if (n < 1.0) return color;
  vec4 result = texel(n + 1.0);
  float prevPos = texel(1.0).g;
  vec4 prevCol = result;
  for (int k = 0; k < 60; k++) {
    float fk = float(k);
    if (fk >= n) break;
    float pos = texel(1.0 + fk).g;
    vec4 col = texel(1.0 + n + fk);
    if (k == 0) {
      if (t <= pos) return col;
    } else if (t <= pos) {
      float span = max(pos - prevPos, 1e-6);
      return mix(prevCol, col, clamp((t - prevPos) / span, 0.0, 1.0));
    }
    prevPos = pos;
    prevCol = col;
    result = col;
  }
  return result;
}

void main() {
  vec2 size = vec2(width, height);
  vec2 p = texCoords * size;
  float along = vertFl == 1 ? p.y : p.x;
  float across = vertFl == 1 ? p.x : p.y;
  float len = vertFl == 1 ? height : width;
  float thick = vertFl == 1 ? width : height;
  float r = thick * 0.5;
  float c = clamp(along, r, max(len - r, r));
  float d = length(vec2(along - c, across - r)) - r;
  float cover = clamp(0.5 - d, 0.0, 1.0);
  vec4 fill = color;
  if (gradFl == 1) fill = gradientAt(vertFl == 1 ? texCoords.y : texCoords.x);
  fill.rgb *= 1.0 - vertGrad * texCoords.y;
  gl_FragColor = vec4(fill.rgb, fill.a * cover);
}
