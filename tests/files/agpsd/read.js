// Reads a PSD with ag-psd and prints what it found, one line per layer, for the PSD export test:
//   W <width> <height> <hash of the composite's R, G, B>
//   <indent>name|left,top,right,bottom|blend mode|opacity 0..255|hidden|clip|open/closed/-|mask|pixels
// Pixel hashes are FNV-1a over R, G, B, A with fully transparent pixels counted as 0, 0, 0, 0;
// a mask is "l,t,r,b,default,disabled,<hash of its grey values>" or "-".
'use strict';
const fs = require('fs');
const { readPsd, initializeCanvas } = require('ag-psd');

// Pixels only: a plain image-data object stands in for a canvas.
initializeCanvas(() => { throw new Error('no canvas'); },
  (width, height) => ({ width, height, data: new Uint8ClampedArray(width * height * 4) }));

function fnv(bytes, step, take) {
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; i += step) {
    const transparent = step === 4 && take === 4 && bytes[i + 3] === 0;
    for (let k = 0; k < take; k++) {
      h ^= transparent ? 0 : bytes[i + k];
      h = Math.imul(h, 0x01000193) >>> 0;
    }
  }
  return h.toString(16);
}

function print(layers, depth) {
  for (const l of layers || []) {
    const rect = [l.left | 0, l.top | 0, l.right | 0, l.bottom | 0].join(',');
    const group = l.children ? (l.opened ? 'open' : 'closed') : '-';
    let mask = '-';
    if (l.mask) {
      const m = l.mask;
      const grey = m.imageData ? fnv(m.imageData.data, 4, 1) : '0';
      mask = [m.left | 0, m.top | 0, m.right | 0, m.bottom | 0, m.defaultColor | 0, m.disabled ? 1 : 0, grey].join(',');
    }
    const pixels = l.children ? '-' : l.imageData ? fnv(l.imageData.data, 4, 4) : 'none';
    const opacity = Math.round((l.opacity === undefined ? 1 : l.opacity) * 255);
    console.log('  '.repeat(depth) + [l.name, rect, l.blendMode, opacity, l.hidden ? 1 : 0, l.clipping ? 1 : 0,
      group, mask, pixels].join('|'));
    if (l.children) print(l.children, depth + 1);
  }
}

const psd = readPsd(fs.readFileSync(process.argv[2]), { useImageData: true });
console.log(['W', psd.width, psd.height, psd.imageData ? fnv(psd.imageData.data, 4, 3) : 'none'].join(' '));
print(psd.children, 0);
