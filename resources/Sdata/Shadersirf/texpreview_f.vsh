#version 120
// A paper texture of bpp bytes per pixel (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA) over the
// opacity pattern; otn (width / height) keeps the texture's proportions in a square preview.
varying vec2 texCoords;
uniform sampler2D tex;
uniform sampler2D bgtex;
uniform int bpp;
uniform float otn;
uniform float opacity;

void main() {
  vec4 bg = texture2D(bgtex, texCoords * 4.0);
  vec2 tc = texCoords;
  if (otn > 1.0) tc.x /= otn; else if (otn > 0.0) tc.y *= otn;
  vec4 t = texture2D(tex, tc);
  vec4 c;
  if (bpp == 1) c = vec4(t.rrr, 1.0);
  else if (bpp == 2) c = vec4(t.rrr, t.g);
  else if (bpp == 3) c = vec4(t.rgb, 1.0);
  else c = t;
  gl_FragColor = vec4(mix(bg.rgb, c.rgb, c.a * opacity), 1.0);
}
