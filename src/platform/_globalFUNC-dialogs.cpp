// Message boxes and file panels: every question goes through one answer provider, so tests can
// script the answers; the platform's own provider shows GTK dialogs.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cwctype>
#include <mutex>

#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"
#include "platform/_gtkdialogs.h"
#include "platform/_mac.h"
#include "windows/_keyboard.h"

static std::mutex providerMutex;
static DialogProvider provider;  // empty: the platform's own dialogs

DialogProvider setDialogProvider(DialogProvider p) {
  std::lock_guard<std::mutex> lock(providerMutex);
  DialogProvider old = provider;
  provider = std::move(p);
  return old;
}

DialogAnswer askDialog(const DialogRequest& r) {
  DialogProvider p;
  {
    std::lock_guard<std::mutex> lock(providerMutex);
    p = provider;
  }
  if (p) return p(r);
  DialogAnswer a = platformDialog(r);
  // What the pointer and keys did while the dialog was up was for the dialog, not the document.
  macDropInputOfModalQuestion();
  return a;
}

// ---- Message boxes ------------------------------------------------------------------------------

int messageBoxMac(const char* text, const char* caption, int type) {
  DialogRequest r;
  r.kind = DialogKind::MessageBox;
  r.text = text ? text : "";
  r.caption = caption ? caption : "";
  r.type = type;
  if (type != 0 && type != 3 && type != 4) {
    // No caller should ask with another type; rather than answer "Yes" unseen, show the text
    // and answer "No".
    std::fprintf(stderr, "message box of unknown type %d: %s\n", type, r.caption.c_str());
    r.type = 0;
    askDialog(r);
    return 0;
  }
  int b = askDialog(r).button;
  // Only the answers the box offers can come back.
  if (type == 0) return 1;
  if (type == 4) return b == 1 ? 1 : 0;
  return (b == 0 || b == 1) ? b : 2;
}

int MessageBoxA(int, const char* text, const char* caption, int type) {
  return messageBoxMac(text, caption, type);
}

int MessageBoxW(int, const std::wstring& text, const std::wstring& caption, int type) {
  return messageBoxMac(wstringToString(text).c_str(), wstringToString(caption).c_str(), type);
}

int MessageBoxMy(int owner, const std::wstring& text, const std::wstring& caption, int type) {
  return MessageBoxW(owner, text, caption, type);
}

// ---- File panels --------------------------------------------------------------------------------

static std::wstring firstPath(const DialogAnswer& a) { return a.paths.empty() ? std::wstring() : a.paths[0]; }

std::wstring myOpenDialog(const std::wstring&, int) {
  DialogRequest r;
  r.kind = DialogKind::Open;
  return firstPath(askDialog(r));
}

std::vector<std::wstring> myOpenDialogMulti(const std::wstring&) {
  DialogRequest r;
  r.kind = DialogKind::OpenMulti;
  return askDialog(r).paths;
}

std::wstring chooseFolderDialog() {
  DialogRequest r;
  r.kind = DialogKind::Folder;
  return firstPath(askDialog(r));
}

std::wstring mySaveDialogName(const std::wstring& ext, const std::wstring& docName,
                              bool* withFormatChooser) {
  static const wchar_t* exchange[] = {L"tsrbrushes", L"tsrui",     L"tsrgrad",
                                      L"tsrkbd",     L"tsrcc",     L"tsrcollib",
                                      L"tsrscript",  L"Tsrrstates", L"tsrstab"};
  if (withFormatChooser) *withFormatChooser = false;
  if (ext == L"mp4") return deleteExtensionFromPath(docName) + L".mp4";
  for (const wchar_t* e : exchange)
    if (ext == e) {
      std::wstring lower = ext;
      for (auto& c : lower) c = towlower(c);
      return L"Untitled." + lower;
    }
  if (withFormatChooser) *withFormatChooser = true;
  if (docName.size() >= 4 && docName[docName.size() - 4] == L'.') return docName;
  return docName + L".tsd";
}

static std::wstring currentDocumentName() {
  return (doc && cd >= 0 && cd < 11) ? doc[cd].name : std::wstring(L"Untitled");
}

std::wstring mySaveDialog(const std::wstring& ext) {
  bool chooser = false;
  DialogRequest r;
  r.proposedName = mySaveDialogName(ext, currentDocumentName(), &chooser);
  r.kind = chooser ? DialogKind::SaveWithFormat : DialogKind::Save;
  return firstPath(askDialog(r));
}

std::wstring BasicFileSave_jpgPng(int format, int flag, const std::wstring& proposedName) {
  DialogRequest r;
  r.proposedName = proposedName;
  r.kind = DialogKind::SaveFastExport;
  r.format = format;
  r.flag = flag;
  return firstPath(askDialog(r));
}

// ---- The platform's own dialogs -----------------------------------------------------------------

// The platform cursor shows while a panel is up; the program draws its own over its window.
struct _panelframe {
  _panelframe() { setPlatformCursorShown(true); }
  ~_panelframe() {
    setPlatformCursorShown(false);
    // The panel swallowed the key releases: a shortcut held when it opened must not stick.
    if (keyb) std::fill(std::begin(keyb->pressed), std::end(keyb->pressed), uint8_t(0));
    macTakeFocusBack();
  }
};

// A box nobody could see answers OK, No or Cancel: never Yes.
static int unseenAnswer(int type) { return type == 3 ? 2 : type == 4 ? 0 : 1; }

DialogAnswer platformDialog(const DialogRequest& r) {
  _panelframe frame;
  DialogAnswer a;
  if (r.kind == DialogKind::MessageBox) {
    int b = gtkMessageBox(r.caption, r.text, r.type);
    if (b < 0) {
      std::fprintf(stderr, "%s\n%s\n", r.caption.c_str(), r.text.c_str());
      b = unseenAnswer(r.type);
    }
    a.button = b;
    return a;
  }
  GtkChooserKind kind = GtkChooserKind::Open;
  switch (r.kind) {
    case DialogKind::OpenMulti: kind = GtkChooserKind::OpenMulti; break;
    case DialogKind::Folder: kind = GtkChooserKind::Folder; break;
    case DialogKind::Save: kind = GtkChooserKind::Save; break;
    case DialogKind::SaveWithFormat: kind = GtkChooserKind::SaveWithFormat; break;
    case DialogKind::SaveFastExport: kind = GtkChooserKind::SaveFastExport; break;
    default: break;
  }
  std::wstring name = r.proposedName;
  if (r.kind == DialogKind::SaveFastExport && name.empty()) name = L"Untitled";
  std::vector<std::string> chosen;
  if (!gtkFileChooser(kind, wstringToString(name), r.format, chosen)) {
    std::fprintf(stderr, "no file dialog can be shown: GTK cannot start\n");
    return a;
  }
  for (const std::string& p : chosen) a.paths.push_back(stringToWstring(p));
  return a;
}
