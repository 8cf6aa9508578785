// GTK 3 message dialogs and native file choosers, with SDL's message box when GTK cannot start.
// Only standard and toolkit headers here: the toolkits pull in <math.h>.
#include <SDL.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

#include "platform/_gtkdialogs.h"

// Tries GTK at most once and caches the outcome, ready or not, so a failed start is never retried.
// gtk_init_check gets no command-line arguments.
bool gtkReady() {
  static int state = -1;  // -1 not tried, 0 unavailable, 1 ready
  if (state < 0) {
    // The program has chosen its locale at start; GTK must not replace it with the environment's.
    gtk_disable_setlocale();
    state = gtk_init_check(nullptr, nullptr) ? 1 : 0;
  }
  return state == 1;
}

// Runs every pending GTK event, so a destroyed dialog or chooser is gone from the screen before
// control returns.
static void pumpGtk() {
  while (gtk_events_pending()) gtk_main_iteration();
}

// Response ids are 1 for Yes or Ok, 0 for No and 2 for Cancel, the numbers messageBoxMac expects.
// The default button is the least committing one offered: Ok, No or Cancel. The caption is both
// the window title and the main text, and text goes below it.
static int gtkBox(const std::string& caption, const std::string& text, int type) {
  GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                        type == 0 ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                        GTK_BUTTONS_NONE, "%s", caption.c_str());
  if (!text.empty())
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", text.c_str());
  int first = 1;
  if (type == 0) {
    gtk_dialog_add_button(GTK_DIALOG(d), "Ok", 1);
  } else if (type == 4) {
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
  gtk_window_set_title(GTK_WINDOW(d), caption.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
  int res = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  pumpGtk();
  if (res == 0 || res == 1 || res == 2) return res;
  return type == 3 ? 2 : type == 4 ? 0 : 1;  // closed without a button: cancel, never yes
}

// Fallback with the same response ids; Return and Escape both pick the non-Yes button. Returns -1
// when SDL cannot show the box. SDL also reports -1 when the box is closed without a button, and
// platformDialog then prints the text and uses its own fallback answer.
static int sdlBox(const std::string& caption, const std::string& text, int type) {
  SDL_MessageBoxButtonData buttons[3];
  int n = 0;
  if (type == 0) {
    buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "Ok"};
  } else if (type == 4) {
    buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"};
    buttons[n++] = {0, 1, "Yes"};
  } else {
    buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "Cancel"};
    buttons[n++] = {0, 0, "No"};
    buttons[n++] = {0, 1, "Yes"};
  }
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = n;
  data.buttons = buttons;
  int hit = -1;
  if (SDL_ShowMessageBox(&data, &hit) != 0) return -1;
  return hit;
}

// ---- File choosers ------------------------------------------------------------------------------

struct _formatentry {
  const char* label;
  const char* ext;
};
// Order matters. Index 0 is the default for SaveWithFormat, and SaveFastExport picks index 2
// (JPEG) for format 1 and index 3 (PNG) otherwise.
static const _formatentry saveFormats[] = {{"Tessaro Studio files (*.tsd)", "tsd"},
                                           {"Photoshop (*.psd)", "psd"},
                                           {"JPEG (*.jpg)", "jpg"},
                                           {"PNG (*.png)", "png"},
                                           {"BMP (*.bmp)", "bmp"}};

// Each filter carries its extension as object data under "tessaro-ext". The data points into the
// static saveFormats, so onFilterChanged can still read it later.
static GtkFileFilter* makeFilter(const _formatentry& e) {
  GtkFileFilter* f = gtk_file_filter_new();
  gtk_file_filter_set_name(f, e.label);
  std::string pat = std::string("*.") + e.ext;
  gtk_file_filter_add_pattern(f, pat.c_str());
  g_object_set_data(G_OBJECT(f), "tessaro-ext", (gpointer)e.ext);
  return f;
}

// The name's extension: from its last "." after the first character, "" when there is none.
static size_t extensionDot(const std::string& name) {
  // Example: "a.b.png" gives 3, while ".png" gives npos, so a name that starts with its only dot
  // counts as having no extension.
  size_t d = name.rfind('.');
  return (d == std::string::npos || d == 0) ? std::string::npos : d;
}

// Picking a format puts its extension on the name in the name field.
static void onFilterChanged(GObject* chooser, GParamSpec*, gpointer) {
  // Runs on notify::filter. With the name "sketch.tsd", picking PNG gives "sketch.png", and
  // "sketch" also becomes "sketch.png". A filter without the data, or an empty current name,
  // changes nothing.
  GtkFileFilter* f = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
  if (!f) return;
  auto* ext = static_cast<const char*>(g_object_get_data(G_OBJECT(f), "tessaro-ext"));
  gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
  if (!ext || !name) {
    g_free(name);
    return;
  }
  std::string stem = name;
  g_free(name);
  if (size_t d = extensionDot(stem); d != std::string::npos) stem.resize(d);
  std::string renamed = stem + "." + ext;
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), renamed.c_str());
}

// Returns false only when GTK cannot start. A cancelled chooser returns true with paths empty. An
// accepted one fills paths with the chosen names as GTK reports them, in the file system's
// encoding.
bool gtkFileChooser(GtkChooserKind kind, const std::string& proposedName, int format,
                    std::vector<std::string>& paths) {
  paths.clear();
  if (!gtkReady()) return false;
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = "Open";
  const char* accept = "_Open";
  switch (kind) {
    case GtkChooserKind::Folder:
      action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title = "Choose folder", accept = "_Choose";
      break;
    case GtkChooserKind::Save:
    case GtkChooserKind::SaveWithFormat:
    case GtkChooserKind::SaveFastExport:
      action = GTK_FILE_CHOOSER_ACTION_SAVE, title = "Save", accept = "_Save";
      break;
    default:
      break;
  }
  // Opens a native chooser. Overwrite confirmation is asked for only in save mode.
  GtkFileChooserNative* n = gtk_file_chooser_native_new(title, nullptr, action, accept, "_Cancel");
  GtkFileChooser* fc = GTK_FILE_CHOOSER(n);
  gtk_file_chooser_set_select_multiple(fc, kind == GtkChooserKind::OpenMulti);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);

  std::string name = proposedName;
  if (kind == GtkChooserKind::SaveWithFormat) {
    // The name's own extension picks the format (exact and case-sensitive, four characters).
    int chosen = 0;
    // Example: "scan.png" has its dot at 4 and size 8, leaving three extension characters that
    // match index 3. "photo.jpeg" and "scan.PNG" fall back to index 0.
    if (size_t d = extensionDot(name); d != std::string::npos && name.size() - d == 4)
      for (int i = 0; i < 5; ++i)
        if (name.compare(d + 1, 3, saveFormats[i].ext) == 0) chosen = i;
    GtkFileFilter* chosenFilter = nullptr;
    for (int i = 0; i < 5; ++i) {
      GtkFileFilter* f = makeFilter(saveFormats[i]);
      gtk_file_chooser_add_filter(fc, f);
      if (i == chosen) chosenFilter = f;
    }
    // The notify handler is connected after the starting filter is set, so choosing the initial
    // format does not rename the proposed name.
    gtk_file_chooser_set_filter(fc, chosenFilter);
    g_signal_connect(n, "notify::filter", G_CALLBACK(onFilterChanged), nullptr);
  } else if (kind == GtkChooserKind::OpenMulti) {
    // Only what can be placed as a layer; documents open through File > Open.
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, "Images (*.png, *.jpg, *.jpeg, *.bmp)");
    // Each extension is listed in lower and upper case so that both spellings match.
    for (const char* p : {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG", "*.bmp", "*.BMP"})
      gtk_file_filter_add_pattern(f, p);
    gtk_file_chooser_add_filter(fc, f);
  } else if (kind == GtkChooserKind::SaveFastExport) {
    // Fast export offers a single filter: JPEG for format 1 and PNG for any other value.
    gtk_file_chooser_add_filter(fc, makeFilter(saveFormats[format == 1 ? 2 : 3]));
  }
  // The name is set only in save mode, where the chooser has a name field, and only after the
  // filters are in place.
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE && !name.empty())
    gtk_file_chooser_set_current_name(fc, name.c_str());

  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(n)) == GTK_RESPONSE_ACCEPT) {
    // GTK allocates the list and each name afresh; both are freed here after copying.
    GSList* files = gtk_file_chooser_get_filenames(fc);
    for (GSList* l = files; l; l = l->next) {
      paths.emplace_back(static_cast<const char*>(l->data));
      g_free(l->data);
    }
    g_slist_free(files);
  }
  // Drops the chooser, then flushes its remaining events before returning.
  g_object_unref(n);
  pumpGtk();
  return true;
}

// The result is -1 only on the SDL path, when no box could be shown or it was closed without a
// button.
int gtkMessageBox(const std::string& caption, const std::string& text, int type) {
  return gtkReady() ? gtkBox(caption, text, type) : sdlBox(caption, text, type);
}

// Does nothing before SDL video is initialised.
void setPlatformCursorShown(bool shown) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// ---- Image clipboard ----------------------------------------------------------------------------

namespace {

// clipOffersImage is updated asynchronously by onTargets, whenever GLib events are dispatched, for
// example in gtkClipPump.
int clipWatchState = 0;      // 0 not watched yet, 1 watching the owner
bool clipOffersImage = false;
unsigned clipSerial = 0;     // the request whose answer is awaited; answers of older ones are dropped
GtkClipImageDone clipDone = nullptr;

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// Passing FALSE accepts any image target, not only those GTK can write.
void onTargets(GtkClipboard*, GdkAtom* atoms, gint n, gpointer) {
  clipOffersImage = atoms && n > 0 && gtk_targets_include_image(atoms, n, FALSE);
}

// The offer is cleared at once and restored only when the targets answer arrives, so
// gtkClipHasImage reads false in between.
void onOwnerChange(GtkClipboard* c, GdkEvent*, gpointer) {
  clipOffersImage = false;
  gtk_clipboard_request_targets(c, onTargets, nullptr);
}

// Connects the owner-change handler once and asks for the current targets, so an image already on
// the clipboard is noticed. Returns false while GTK cannot start.
bool watchClipboard() {
  if (!gtkReady()) return false;
  if (clipWatchState == 0) {
    clipWatchState = 1;
    g_signal_connect(clipboard(), "owner-change", G_CALLBACK(onOwnerChange), nullptr);
    gtk_clipboard_request_targets(clipboard(), onTargets, nullptr);
  }
  return true;
}

// data carries the serial of the request that asked, so a mismatch means that request was
// cancelled or replaced. The callback is cleared and the serial advanced before done runs, so done
// may start a new request and a repeated answer is dropped. done gets null and zeros for a missing
// image or one that is not 8-bit RGB. Otherwise it gets the pixels, width, height, row stride in
// bytes and channel count.
void onImage(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  if (GPOINTER_TO_UINT(data) != clipSerial || !clipDone) return;  // given up on, or replaced
  GtkClipImageDone done = clipDone;
  clipDone = nullptr;
  clipSerial++;
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
    done(nullptr, 0, 0, 0, 0);
    return;
  }
  done(gdk_pixbuf_read_pixels(pixbuf), gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf),
       gdk_pixbuf_get_rowstride(pixbuf), gdk_pixbuf_get_n_channels(pixbuf));
}

}  // namespace

// Copies row by row because the pixbuf's row stride may exceed w * 4, while rgba is tightly
// packed. clipOffersImage is set at once instead of waiting for the owner-change answer.
bool gtkClipSetImage(int w, int h, const uint8_t* rgba) {
  if (w <= 0 || h <= 0 || !rgba || !watchClipboard()) return false;
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
  if (!p) return false;
  const int stride = gdk_pixbuf_get_rowstride(p);
  guchar* dst = gdk_pixbuf_get_pixels(p);
  for (int y = 0; y < h; y++) std::memcpy(dst + size_t(y) * size_t(stride), rgba + size_t(y) * size_t(w) * 4, size_t(w) * 4);
  gtk_clipboard_set_image(clipboard(), p);
  g_object_unref(p);
  clipOffersImage = true;
  return true;
}

bool gtkClipHasImage() { return watchClipboard() && clipOffersImage; }

// Each request takes a new serial, so the answer to an older pending request is dropped. done runs
// later, during event dispatch such as gtkClipPump.
bool gtkClipRequestImage(GtkClipImageDone done) {
  if (!done || !watchClipboard()) return false;
  clipDone = done;
  gtk_clipboard_request_image(clipboard(), onImage, GUINT_TO_POINTER(++clipSerial));
  return true;
}

// Advancing the serial makes onImage ignore the answer still pending.
void gtkClipCancelRequest() {
  clipDone = nullptr;
  clipSerial++;
}

// Clipboard answers are delivered only while the default GLib context runs. Before watchClipboard
// has run, nothing can be pending.
void gtkClipPump() {
  if (clipWatchState == 0) return;
  // A bounded number of steps: a flood of events must not hold the tick.
  for (int i = 0; i < 16 && g_main_context_iteration(nullptr, FALSE); i++) {
  }
}
