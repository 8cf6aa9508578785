// One-time conversion of brushes of old versions.
#pragma once

class _converoldbrushestonew {
 public:
  void convertOldBrushToNew();
  // Maps the old texture id of a brush file of version 229 or older to today's texture file.
  void convert200to230(int brushIndex, int oldTextureId);
};

extern _converoldbrushestonew cobton;
