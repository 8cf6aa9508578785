// Layer stacks written as strings, bottom first: "Back,Mid,Top". A folder lists its members
// (bottom first) in brackets after its name, "F[A,B]" open or "F{A,B}" closed; "A^M" is layer A
// with the mask M above it; "*" marks the current layer. describe() writes the document's stack
// back in the same form, and invariants() names the first broken rule of the stack model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "docfixture.h"
#include "history/_ctrlz.h"

class StackTest : public DocTest {
 protected:
  struct Node {
    std::string name;
    bool folder = false, open = true, current = false;
    std::vector<Node> kids;
    std::string mask;
    bool maskCurrent = false;
  };

  // Makes slot 1 a 256 x 256 document holding the stack; slots in the order the names appear.
  // Every pixel layer gets one pixel of its own, so that pixel checks can tell layers apart.
  void build(const std::string& text) {
    size_t at = 0;
    std::vector<Node> top = parseList(text, at);
    int count = 0;
    for (const Node& n : top) count += size(n);
    delete[] doc;  // a test may build several stacks
    doc = nullptr;
    makeDoc(256, 256, count);
    for (int s = 0; s < count; s++) L(s).arrange = -2;
    int slot = 0, pos = 0;
    D().numOflayers = count;
    for (const Node& n : top) place(n, -1, slot, pos);
    D().lbundle.arr.assign(1, D().CL);
    for (int s = 0; s < count; s++)
      if (!L(s).folder && !L(s).mask) put(L(s), s * 3, s * 5, uint8_t(s), uint8_t(100 + s), 7, 255);
  }

  std::string describe() { return describeRange(0, D().numOflayers - 1); }

  int slotOf(const std::string& name) {
    for (int s = 0; s < LAYER_SLOTS; s++)
      if (D().layers[s].arrange >= 0 && toName(s) == name) return s;
    return -3;
  }

  // Renames the current layer (new layers are called "New" in expectations).
  void nameCurrent(const std::string& name) { L(D().CL).name = std::wstring(name.begin(), name.end()); }

  // The first broken rule, or "" when the stack is sound.
  std::string invariants() {
    _DOCUMENT& d = D();
    int n = d.numOflayers;
    std::vector<int> at(size_t(std::max(n, 0)), -3);
    int live = 0;
    for (int s = 0; s < LAYER_SLOTS; s++) {
      const _layer& l = d.layers[s];
      if (l.arrange >= 0) {
        if (l.arrange >= n) return "slot " + std::to_string(s) + " beyond the top";
        if (l.deleted != 0) return "deleted slot " + std::to_string(s) + " in the stack";
        if (at[size_t(l.arrange)] != -3) return "position " + std::to_string(l.arrange) + " held twice";
        at[size_t(l.arrange)] = s;
        live++;
      } else if (l.deleted == 0 && l.arrange != -2 && l.arrange != -33) {
        return "live slot " + std::to_string(s) + " outside the stack";
      }
    }
    if (live != n) return "positions not dense";
    for (int p = 0; p < n; p++) {
      int s = at[size_t(p)];
      const _layer& l = d.layers[s];
      if (l.parent >= 0 && (l.parent >= LAYER_SLOTS || !d.layers[l.parent].folder || d.layers[l.parent].arrange < 0))
        return toName(s) + " has a parent that is no live folder";
      if (l.mask) {
        if (p == 0) return "mask at the bottom";
        const _layer& o = d.layers[at[size_t(p - 1)]];
        if (o.mask) return "mask " + toName(s) + " above a mask";
        if (o.parent != l.parent) return "mask " + toName(s) + " not at its owner's level";
      }
      if (l.folder) {
        int k = d.folderMemberCount(s);
        if (p - k < 0) return "folder " + toName(s) + " run below the bottom";
        for (int q = p - k; q < p; q++)
          if (!d.layerInFolder(at[size_t(q)], s)) return "folder " + toName(s) + " run broken";
      }
    }
    if (d.CL < 0 || d.CL >= LAYER_SLOTS || d.layers[d.CL].arrange < 0) return "current layer not live";
    std::vector<int32_t>& b = d.lbundle.arr;
    for (size_t k = 0; k < b.size(); k++) {
      if (b[k] < 0 || b[k] >= LAYER_SLOTS || d.layers[b[k]].arrange < 0) return "bundle member not live";
      if (k > 0 && d.layers[b[k]].arrange <= d.layers[b[k - 1]].arrange) return "bundle not sorted";
    }
    if (!b.empty() && b[0] != d.CL) return "current layer is not the bundle's bottom";
    return "";
  }

  // Everything undo must give back: every slot's place and flags, tiles, the current layer.
  struct State {
    std::string stack;
    std::vector<std::vector<int>> slots;
    std::map<std::pair<int, int>, std::vector<uint8_t>> tiles;
    int CL = 0, count = 0;
    bool operator==(const State& o) const {
      return stack == o.stack && slots == o.slots && tiles == o.tiles && CL == o.CL && count == o.count;
    }
  };

  State state() {
    State st;
    st.stack = describe();
    st.CL = D().CL;
    st.count = D().numOflayers;
    for (int s = 0; s < LAYER_SLOTS; s++) {
      const _layer& l = D().layers[s];
      // slots outside the stack count only as absent: a slot an undone command took stays held
      if (l.arrange < 0) {
        st.slots.push_back({-1});
        continue;
      }
      st.slots.push_back({l.arrange, l.deleted, l.parent, l.folder, l.folderOpen, l.mask, l.clipping,
                          l.visible, l.maskDefault});
      if (!l.tiles) continue;
      for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
        if (!l.tiles.rowExists(ty)) continue;
        for (int tx = 0; tx < TILES_PER_SIDE; tx++) {
          const uint8_t* px = l.tiles.dataAt(ty * TILES_PER_SIDE + tx);
          if (px) st.tiles[{s, ty * TILES_PER_SIDE + tx}].assign(px, px + TILE_BYTES);
        }
      }
    }
    return st;
  }

  // What the main loop does between two commands: finish the deferred underlayer rebuild.
  void settle() {
    for (int guard = 0; D().splitPending && guard < 1000; guard++) D().splitUnderLayer();
    ASSERT_EQ(D().splitPending, 0);
  }

  _ctrlz& H() { return D().undoHistory; }
  void undo() { H().undo(H().num - 1, true); }
  void redo() { H().undo(H().num, false); }

  // Selects the named layers; the lowest becomes current, the first named is where a drag starts.
  void select(const std::vector<const char*>& names) {
    std::vector<int32_t> arr;
    for (const char* n : names) arr.push_back(slotOf(n));
    D().lbundle.dragId = arr.front();
    std::sort(arr.begin(), arr.end(), [this](int a, int b) { return L(a).arrange < L(b).arrange; });
    D().lbundle.arr = arr;
    D().CL = arr.front();
  }

  // Runs the command and checks the stack it leaves, then undo and redo; "" expects a refusal.
  void expectStep(const std::function<void()>& command, const std::string& expected, const std::string& what) {
    State before = state();
    int records = H().num;
    command();
    settle();
    EXPECT_EQ(invariants(), "") << what;
    if (expected.empty()) {
      EXPECT_TRUE(state() == before) << what << " refused leaves everything: " << describe();
      EXPECT_EQ(H().num, records) << what << " refused records nothing";
      return;
    }
    EXPECT_EQ(describe(), expected) << what;
    State after = state();
    undo(); settle();
    EXPECT_TRUE(state() == before) << what << " undone: " << describe();
    redo(); settle();
    EXPECT_TRUE(state() == after) << what << " redone: " << describe();
  }

 private:
  static int size(const Node& n) {
    int c = 1 + (n.mask.empty() ? 0 : 1);
    for (const Node& k : n.kids) c += size(k);
    return c;
  }

  static std::string word(const std::string& t, size_t& at, bool& current) {
    current = at < t.size() && t[at] == '*';
    if (current) at++;
    size_t b = at;
    while (at < t.size() && std::string(",[]{}^").find(t[at]) == std::string::npos) at++;
    return t.substr(b, at - b);
  }

  static std::vector<Node> parseList(const std::string& t, size_t& at) {
    std::vector<Node> out;
    while (at < t.size() && t[at] != ']' && t[at] != '}') {
      Node n;
      n.name = word(t, at, n.current);
      if (at < t.size() && (t[at] == '[' || t[at] == '{')) {
        n.folder = true;
        n.open = t[at] == '[';
        at++;
        n.kids = parseList(t, at);
        at++;  // closing bracket
      }
      if (at < t.size() && t[at] == '^') {
        at++;
        n.mask = word(t, at, n.maskCurrent);
      }
      out.push_back(n);
      if (at < t.size() && t[at] == ',') at++;
    }
    return out;
  }

  void setName(int s, const std::string& name) { L(s).name = std::wstring(name.begin(), name.end()); }

  void place(const Node& n, int parent, int& slot, int& pos) {
    int me = slot++;
    setName(me, n.name);
    L(me).parent = parent;
    L(me).folder = n.folder;
    L(me).folderOpen = n.open;
    for (const Node& k : n.kids) place(k, me, slot, pos);
    L(me).arrange = pos++;
    if (n.current) D().CL = me;
    if (!n.mask.empty()) {
      int m = slot++;
      setName(m, n.mask);
      L(m).mask = 1;
      L(m).parent = parent;
      L(m).arrange = pos++;
      if (n.maskCurrent) D().CL = m;
    }
  }

  std::string toName(int s) {
    const std::wstring& w = D().layers[s].name;
    return std::string(w.begin(), w.end());
  }

  std::string label(int s) { return (s == D().CL ? "*" : "") + toName(s); }

  std::string describeRange(int lo, int hi) {
    std::vector<std::string> toks;
    int p = hi;
    while (p >= lo) {
      int s = D().findId(p);
      if (s < 0) return "<hole at " + std::to_string(p) + ">";
      std::string maskPart;
      if (D().layers[s].mask && p - 1 >= lo) {
        maskPart = "^" + label(s);
        p--;
        s = D().findId(p);
        if (s < 0) return "<hole>";
      }
      const _layer& l = D().layers[s];
      std::string t;
      if (l.folder) {
        int k = D().folderMemberCount(s);
        t = label(s) + (l.folderOpen ? "[" : "{") + describeRange(std::max(lo, p - k), p - 1) +
            (l.folderOpen ? "]" : "}");
        p -= k + 1;
      } else {
        t = label(s);
        p--;
      }
      toks.push_back(t + maskPart);
    }
    std::string out;
    for (auto it = toks.rbegin(); it != toks.rend(); ++it) out += (out.empty() ? "" : ",") + *it;
    return out;
  }
};
