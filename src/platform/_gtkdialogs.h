// The GTK 3 / SDL side of the platform dialogs and the image clipboard, kept in a translation unit
// of its own that sees only standard types. Texts and paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts GTK on the first call; false when it cannot (no display).
bool gtkReady();

// Shows the box; -1 when no box could be shown.
int gtkMessageBox(const std::string& caption, const std::string& text, int type);

enum class GtkChooserKind { Open, OpenMulti, Folder, Save, SaveWithFormat, SaveFastExport };
// Runs a native file chooser; the chosen paths, empty when cancelled. false when GTK cannot start.
bool gtkFileChooser(GtkChooserKind kind, const std::string& proposedName, int format,
                    std::vector<std::string>& paths);

// Shows or hides the platform's pointer over the window (when there is one).
void setPlatformCursorShown(bool shown);

// ---- Image clipboard ----------------------------------------------------------------------------
// Puts w x h pixels, rows of w x 4 bytes R, G, B, A, on the clipboard as an image (offered as
// image/png among others); GTK keeps its own copy. False when GTK cannot start.
bool gtkClipSetImage(int w, int h, const uint8_t* rgba);
// Whether the clipboard offers an image, as its owner last answered; asked again whenever the
// owner changes. Never waits.
bool gtkClipHasImage();
// An answer to gtkClipRequestImage: rows of `stride` bytes of `channels` bytes R, G, B[, A];
// pixels is null when the owner had no image.
using GtkClipImageDone = void (*)(const uint8_t* pixels, int w, int h, int stride, int channels);
// Asks the clipboard's owner for its image; the answer comes to `done` from a later gtkClipPump,
// unless the request was cancelled first. False when GTK cannot start.
bool gtkClipRequestImage(GtkClipImageDone done);
// Forgets the request under way: its answer, if it still comes, is dropped.
void gtkClipCancelRequest();
// Serves the clipboard the program owns and takes the answers that came; never blocks. Nothing
// until GTK has been started.
void gtkClipPump();
