#version 120
// An icon: the texture times the colour; redFl shows the icon's shape in the accent colour.
varying vec2 texCoords;
uniform sampler2D tex;
uniform vec4 color;
uniform vec4 redColor;
uniform int redFl;

void main() {
  vec4 t = texture2D(tex, texCoords);
  vec4 c = t * color;
  if (redFl == 1) {
    float lum = dot(t.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = redColor.rgb * lum;
  }
  gl_FragColor = c;
}
