// Simplifies each path of a file with simplify-js (high quality), for the lasso tests:
//   node simplify-paths.js <tolerance> <file>
// Input: one path a line, "x0 y0 x1 y1 ..."; output: the kept points the same way, each number in
// the shortest form that reads back exactly.
'use strict';
const fs = require('fs');
const simplify = require('simplify-js');

const tolerance = Number(process.argv[2]);
for (const line of fs.readFileSync(process.argv[3], 'utf8').split('\n')) {
  if (!line.trim()) continue;
  const v = line.trim().split(/\s+/).map(Number);
  const pts = [];
  for (let i = 0; i + 1 < v.length; i += 2) pts.push({ x: v[i], y: v[i + 1] });
  console.log(simplify(pts, tolerance, true).map((p) => `${p.x} ${p.y}`).join(' '));
}
