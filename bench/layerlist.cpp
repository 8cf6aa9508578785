// One frame of the layers panel's list without drawing: 299 layers, flat or in folders nested 10
// deep (nine blocks of ten nested open folders around 20 layers on top of 29 top-level layers).
// Measured: the row layout with every row's folder guides, the drop-place scan of a drag from the
// top row down to the bottom one (every row visited), and beside them the layout as it would be
// without the per-frame picture of the stack (depth, closed folders and guides walked per slot).
// The peer is Dear ImGui building the same 300-row tree (eye button, thumbnail, name; folders as
// open tree nodes) in a 260 x 800 window and generating its draw lists on the CPU.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "document/_DOCUMENT.h"
#include "platform/maincode.h"
#include "ui/_INTERFACE.h"
#include "ui/_itemlayer.h"
#include "ui/_sheet.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

constexpr int kLayers = 299, kDepth = 10, kBlockLayers = 20;
constexpr float kPanelW = 260, kPanelH = 800;

struct World {
  std::unique_ptr<_INTERFACE> face = std::make_unique<_INTERFACE>();
  std::unique_ptr<_wnd[]> windows{new _wnd[80]};
  explicit World(bool nested) {
    irf = face.get();
    wnd = windows.get();
    for (int i = 0; i < 80; i++) wnd[i].id = i, wnd[i].order = i;
    irf->hierarchyGuidesFl = true;
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    doc[1].init(256, 256, kLayers);
    _DOCUMENT& d = doc[1];
    for (int s = 0; s < kLayers; s++) {
      _layer& l = d.layers[s];
      l.arrange = s, l.parent = -1, l.folder = 0, l.folderOpen = 1;
      l.name = L"Layer " + std::to_wstring(s);
    }
    // Slot = stack position: the top-level layers at the bottom, then blocks of 30, each 20 layers
    // under ten folders, each folder in the one above it.
    const int block = kBlockLayers + kDepth, loose = kLayers % block;
    for (int b = 0; nested && loose + (b + 1) * block <= kLayers; b++) {
      const int first = loose + b * block, inner = first + kBlockLayers;
      for (int s = first; s < inner; s++) d.layers[s].parent = inner;
      for (int k = 0; k < kDepth; k++) {
        _layer& f = d.layers[inner + k];
        f.folder = 1;
        f.parent = k + 1 < kDepth ? inner + k + 1 : -1;
        f.name = L"Folder " + std::to_wstring(inner + k);
      }
    }
    d.CL = 0;
    d.lbundle.arr.assign(1, 0);
    createWndObj(WND_LAYERS);
    _wnd& w = wnd[WND_LAYERS];
    w.x = 100, w.y = 100, w.width = kPanelW, w.height = kPanelH, w.visible = 1;
    notRealDrawFl = true;
    w.drawObjects();
  }
  ~World() {
    notRealDrawFl = false;
    delete[] doc;
    doc = nullptr;
    irf = nullptr;
    wnd = nullptr;
  }
  _sheet& list() { return wnd[WND_LAYERS].sheets[0]; }
};

// Every row's guides, as the drawing pass computes them.
size_t guides(const _DOCUMENT& d, const _sheet& s) {
  size_t n = 0;
  const _layerframe& f = s.layerFrame;
  for (int slot = 0; slot < kLayers; slot++) {
    const _itemlayer& e = s.layerItems[size_t(slot)];
    if (e.y > -10000)
      n += hierarchyGuideLines(d, e.y, e.h, slot, f.enclosing.data() + f.first[size_t(slot)], f.count[size_t(slot)]).size();
  }
  return n;
}

// Arg: 1 nested, 0 flat.
void BM_LayoutWithGuides(benchmark::State& state) {
  World w(state.range(0) != 0);
  _sheet& s = w.list();
  const float bar = s.barWidth();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.layoutItemsForLayers(bar));
    benchmark::DoNotOptimize(guides(doc[1], s));
  }
}
BENCHMARK(BM_LayoutWithGuides)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same rows with depth, the closed-folder test and the guides walked per slot.
void BM_LayoutWalkedPerSlot(benchmark::State& state) {
  World w(state.range(0) != 0);
  _DOCUMENT& d = doc[1];
  const float R = float(irf->layerRowHeight);
  for (auto _ : state) {
    size_t n = 0;
    int k = 0;
    for (int pos = d.numOflayers - 1; pos >= 0; pos--) {
      const int slot = d.findId(pos);
      int depth = d.layerInNumFolder(slot, 0);
      bool hidden = false;
      for (int f = 0; f < LAYER_SLOTS && !hidden; f++)
        hidden = d.layers[f].folder && !d.layers[f].folderOpen && d.layerInFolder(slot, f);
      if (hidden) continue;
      n += hierarchyGuideLines(d, R * float(k++), R, slot).size() + size_t(depth);
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_LayoutWalkedPerSlot)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The top row dragged down to the bottom row: the scan passes every row before it places the drop.
void BM_DropScan(benchmark::State& state) {
  World w(state.range(0) != 0);
  _sheet& s = w.list();
  s.layoutItemsForLayers(s.barWidth());
  _DOCUMENT& d = doc[1];
  const int top = d.findId(d.numOflayers - 1), bottom = d.findId(0);
  const float hy = s.layerItems[size_t(bottom)].y + 5;
  int target = -1;
  for (auto _ : state) {
    target = layerDropPlace(d, s.layerFrame, s.layerItems, top, hy, irf->layerRowHeight).target;
    benchmark::DoNotOptimize(target);
  }
  if (target != 0) state.SkipWithError("the drag did not reach the bottom row");
  state.counters["target"] = target;
}
BENCHMARK(BM_DropScan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Dear ImGui: one frame of the same tree, top of the stack first.
void BM_ImGuiTree(benchmark::State& state) {
  const bool nested = state.range(0) != 0;
  std::vector<std::string> names;
  std::vector<int> depth, folder;
  {
    World w(nested);
    _DOCUMENT& d = doc[1];
    const _layerframe& f = w.list().layerFrame;
    for (int pos = d.numOflayers - 1; pos >= 0; pos--) {
      const int s = d.findId(pos);
      const std::wstring& n = d.layers[s].name;
      names.emplace_back(n.begin(), n.end());
      depth.push_back(f.depth[size_t(s)]);
      folder.push_back(d.layers[s].folder);
    }
  }
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1600, 1000);
  io.IniFilename = nullptr;
  unsigned char* pixels = nullptr;
  int tw = 0, th = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &tw, &th);
  io.Fonts->SetTexID(ImTextureID(intptr_t(1)));
  const ImTextureID thumb = ImTextureID(intptr_t(2));
  size_t vertices = 0;
  for (auto _ : state) {
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(100, 100));
    ImGui::SetNextWindowSize(ImVec2(kPanelW, kPanelH));
    ImGui::Begin("Layers");
    int open = 0;  // tree nodes pushed
    for (size_t i = 0; i < names.size(); i++) {
      while (open > depth[i]) ImGui::TreePop(), open--;
      ImGui::PushID(int(i));
      ImGui::SmallButton("o");
      ImGui::SameLine();
      if (folder[i]) {
        if (ImGui::TreeNodeEx(names[i].c_str(), ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_SpanAvailWidth)) open++;
      } else {
        ImGui::Image(thumb, ImVec2(36, 27));
        ImGui::SameLine();
        ImGui::Selectable(names[i].c_str(), i == names.size() - 1, 0, ImVec2(0, 36));
      }
      ImGui::PopID();
    }
    while (open > 0) ImGui::TreePop(), open--;
    ImGui::End();
    ImGui::Render();
    vertices = size_t(ImGui::GetDrawData()->TotalVtxCount);
    benchmark::DoNotOptimize(vertices);
  }
  state.counters["vertices"] = double(vertices);
  ImGui::DestroyContext();
}
BENCHMARK(BM_ImGuiTree)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
