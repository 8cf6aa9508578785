// Response curves (the type is in platform/_curve.h): previews, the file record, and the curve
// presets kept in "Data/graph.dat".
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/_curve.h"
#include "platform/_globalMATH.h"

// A curve shown small, with its preview texture.
class _graphmini : public _graphminibase {
 public:
  void initTexture();
  void makeGraphTexture();
};

// The 64 x 64 RGBA preview of a curve: white, opaque below the curve, row 0 first.
void makeGraphPixels(const _graphminibase& curve, uint8_t out[64 * 64 * 4]);

// Curve record: int32 count, then count raw 56-byte points.
bool fwriteGraphPoint(const _graphpoint& p, FILE* f);
bool freadGraphPoint(_graphpoint& p, FILE* f);
bool writeGraphminibaseToFile(const _graphminibase& curve, FILE* f);
// Reads one curve record. A record that cannot belong to a curve (negative count, or more points
// than the file still holds) fails and leaves the curve untouched. A readable record whose points
// make no usable curve (fewer than 2 or more than 50 points, non-finite values) is consumed whole
// and replaced by the default curve, so that the fields after it still line up. Point positions
// are kept inside the unit square and kinds inside 0..3.
bool readGraphminibaseFromFile(_graphminibase& curve, FILE* f);

// The interface's curve presets (`minigraphs`, `numofminigraphs`) that copyToMiniGraph and
// copyFromMiniGraph address; the interface object binds its table at start.
void bindMiniGraphs(_graphminibase* table, int count);
// The global pen-pressure curve the stroke engine applies to the raw pressure before any control
// curve; the interface object binds its own, null before and after it.
void bindGlobalGraph(const _graphminibase* curve);
const _graphminibase* boundGlobalGraph();

// "Data/graph.dat": int32 version 142, int32 N, N curve records (the presets), then the global
// pen-pressure curve. Reading commits nothing unless the whole file is sound; presets beyond the
// table are read and dropped. Writing goes through a temporary file renamed over the target.
// Both return false with a message in `error` on failure.
bool readGraphsFile(const std::filesystem::path& file, _graphminibase* minigraphs, int numofminigraphs,
                    _graphminibase& globalgraph, std::string* error = nullptr);
bool writeGraphsFile(const std::filesystem::path& file, const _graphminibase* minigraphs, int numofminigraphs,
                     const _graphminibase& globalgraph, std::string* error = nullptr);
// Reads the file into preset table and global curve, remaking the previews; a missing file
// leaves both as they are.
bool loadGraphs(const std::filesystem::path& file, _graphmini* minigraphs, int numofminigraphs,
                _graphmini& globalgraph, std::string* error = nullptr);
