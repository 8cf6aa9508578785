#version 120
// pending: the layer-highlight preview of the layer-moving tool; for now the layer texture tinted
// by the colour, with the optional upper texture and mask.
varying vec2 texCoords;
uniform sampler2D tex;
uniform sampler2D uptex;
uniform sampler2D masktex;
uniform vec4 color;
uniform float opacity;
uniform float otn;
uniform int upEnable;
uniform float maskScale;

void main() {
  vec4 t = texture2D(tex, texCoords);
  if (upEnable == 1) {
    vec4 u = texture2D(uptex, texCoords);
    t = vec4(mix(t.rgb, u.rgb, u.a), max(t.a, u.a));
  }
  float m = maskScale > 0.0 ? texture2D(masktex, texCoords * maskScale).r : 1.0;
  gl_FragColor = vec4(t.rgb * color.rgb, t.a * color.a * opacity * m);
}
