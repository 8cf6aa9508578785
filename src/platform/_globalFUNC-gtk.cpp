// The platform's own dialogs: GTK 3 message dialogs and native file choosers, with SDL's
// message box when GTK cannot start. A box that cannot be shown at all answers OK, No or
// Cancel, never Yes.
#include <SDL.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/_globalFUNC.h"

static bool gtkReady() {
  static int state = -1;  // -1 not tried, 0 unavailable, 1 ready
  if (state < 0) state = gtk_init_check(nullptr, nullptr) ? 1 : 0;
  return state == 1;
}

static void pumpGtk() {
  while (gtk_events_pending()) gtk_main_iteration();
}

// The platform cursor shows while a panel is up; the program draws its own over its window.
struct _panelframe {
  bool sdl = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  _panelframe() {
    if (sdl) SDL_ShowCursor(SDL_ENABLE);
  }
  ~_panelframe() {
    if (sdl) SDL_ShowCursor(SDL_DISABLE);
    // pending: release the keyboard component's 150 pressed states once it exists.
  }
};

static int unseenAnswer(int type) { return type == 3 ? 2 : type == 4 ? 0 : 1; }

static int gtkMessageBox(const DialogRequest& r) {
  GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                        r.type == 0 ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                        GTK_BUTTONS_NONE, "%s", r.caption.c_str());
  if (!r.text.empty())
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", r.text.c_str());
  int first = 1;
  if (r.type == 0) {
    gtk_dialog_add_button(GTK_DIALOG(d), "Ok", 1);
  } else if (r.type == 4) {
    gtk_dialog_add_button(GTK_DIALOG(d), "No", 0);
    gtk_dialog_add_button(GTK_DIALOG(d), "Yes", 1);
    first = 0;
  } else {
    gtk_dialog_add_button(GTK_DIALOG(d), "Cancel", 2);
    gtk_dialog_add_button(GTK_DIALOG(d), "No", 0);
    gtk_dialog_add_button(GTK_DIALOG(d), "Yes", 1);
    first = 2;
  }
  gtk_dialog_set_default_response(GTK_DIALOG(d), first);
  gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
  int res = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  pumpGtk();
  return (res == 0 || res == 1 || res == 2) ? res : unseenAnswer(r.type);
}

static int sdlMessageBox(const DialogRequest& r) {
  SDL_MessageBoxButtonData buttons[3];
  int n = 0;
  if (r.type == 0) {
    buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "Ok"};
  } else if (r.type == 4) {
    buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"};
    buttons[n++] = {0, 1, "Yes"};
  } else {
    buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "Cancel"};
    buttons[n++] = {0, 0, "No"};
    buttons[n++] = {0, 1, "Yes"};
  }
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.title = r.caption.c_str();
  data.message = r.text.c_str();
  data.numbuttons = n;
  data.buttons = buttons;
  int hit = -1;
  if (SDL_ShowMessageBox(&data, &hit) != 0 || hit < 0) {
    std::fprintf(stderr, "%s\n%s\n", r.caption.c_str(), r.text.c_str());
    return unseenAnswer(r.type);
  }
  return hit;
}

// ---- File choosers ------------------------------------------------------------------------------

struct _formatentry {
  const char* label;
  const char* ext;
};
static const _formatentry saveFormats[] = {{"Tessaro Studio files (*.tsd)", "tsd"},
                                           {"Photoshop (*.psd)", "psd"},
                                           {"JPEG (*.jpg)", "jpg"},
                                           {"PNG (*.png)", "png"},
                                           {"BMP (*.bmp)", "bmp"}};

static GtkFileFilter* makeFilter(const _formatentry& e) {
  GtkFileFilter* f = gtk_file_filter_new();
  gtk_file_filter_set_name(f, e.label);
  std::string pat = std::string("*.") + e.ext;
  gtk_file_filter_add_pattern(f, pat.c_str());
  g_object_set_data(G_OBJECT(f), "tessaro-ext", (gpointer)e.ext);
  return f;
}

// Picking a format puts its extension on the name in the name field.
static void onFilterChanged(GObject* chooser, GParamSpec*, gpointer) {
  GtkFileFilter* f = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
  if (!f) return;
  auto* ext = static_cast<const char*>(g_object_get_data(G_OBJECT(f), "tessaro-ext"));
  gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
  if (!ext || !name) {
    g_free(name);
    return;
  }
  std::wstring stem = deleteExtensionFromPath(stringToWstring(name));
  g_free(name);
  std::string renamed = wstringToString(stem) + "." + ext;
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), renamed.c_str());
}

static std::vector<std::wstring> runChooser(const DialogRequest& r) {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = "Open";
  const char* accept = "_Open";
  switch (r.kind) {
    case DialogKind::Folder: action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title = "Choose folder", accept = "_Choose"; break;
    case DialogKind::Save:
    case DialogKind::SaveWithFormat:
    case DialogKind::SaveFastExport: action = GTK_FILE_CHOOSER_ACTION_SAVE, title = "Save", accept = "_Save"; break;
    default: break;
  }
  GtkFileChooserNative* n = gtk_file_chooser_native_new(title, nullptr, action, accept, "_Cancel");
  GtkFileChooser* fc = GTK_FILE_CHOOSER(n);
  gtk_file_chooser_set_select_multiple(fc, r.kind == DialogKind::OpenMulti);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);

  std::wstring name = r.proposedName;
  if (r.kind == DialogKind::SaveWithFormat) {
    int chosen = 0;
    // The name's own extension picks the format (case-sensitive, as the files are named).
    std::wstring ext = getExtensionFromPath(name);
    for (int i = 0; i < 5; ++i)
      if (ext.size() == 4 && wstringToString(ext) == std::string(".") + saveFormats[i].ext) chosen = i;
    GtkFileFilter* chosenFilter = nullptr;
    for (int i = 0; i < 5; ++i) {
      GtkFileFilter* f = makeFilter(saveFormats[i]);
      gtk_file_chooser_add_filter(fc, f);
      if (i == chosen) chosenFilter = f;
    }
    gtk_file_chooser_set_filter(fc, chosenFilter);
    g_signal_connect(n, "notify::filter", G_CALLBACK(onFilterChanged), nullptr);
  } else if (r.kind == DialogKind::SaveFastExport) {
    const _formatentry& e = saveFormats[r.format == 1 ? 2 : 3];
    gtk_file_chooser_add_filter(fc, makeFilter(e));
    // pending: the proposed name comes from the quick-export name builder once it exists.
    name = L"Untitled";
  }
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE && !name.empty())
    gtk_file_chooser_set_current_name(fc, wstringToString(name).c_str());

  std::vector<std::wstring> paths;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(n)) == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(fc);
    for (GSList* l = files; l; l = l->next) {
      paths.push_back(stringToWstring(static_cast<const char*>(l->data)));
      g_free(l->data);
    }
    g_slist_free(files);
  }
  g_object_unref(n);
  pumpGtk();

  if (r.kind == DialogKind::SaveFastExport && !paths.empty()) {
    // Whatever the name field held, the quick export keeps its own format's extension.
    std::wstring want = r.format == 1 ? L".jpg" : L".png";
    if (getExtensionFromPath(getFilenameFromPath(paths[0])) != want) paths[0] += want;
  }
  return paths;
}

DialogAnswer platformDialog(const DialogRequest& r) {
  _panelframe frame;
  DialogAnswer a;
  if (r.kind == DialogKind::MessageBox) {
    a.button = gtkReady() ? gtkMessageBox(r) : sdlMessageBox(r);
    return a;
  }
  if (!gtkReady()) {
    std::fprintf(stderr, "no file dialog can be shown: GTK cannot start\n");
    return a;
  }
  a.paths = runChooser(r);
  return a;
}
