// The GTK 3 / SDL side of the platform dialogs, kept in a translation unit of its own that sees
// only standard types. Texts and paths are UTF-8.
#pragma once

#include <string>
#include <vector>

// Shows the box; -1 when no box could be shown.
int gtkMessageBox(const std::string& caption, const std::string& text, int type);

enum class GtkChooserKind { Open, OpenMulti, Folder, Save, SaveWithFormat, SaveFastExport };
// Runs a native file chooser; the chosen paths, empty when cancelled. false when GTK cannot start.
bool gtkFileChooser(GtkChooserKind kind, const std::string& proposedName, int format,
                    std::vector<std::string>& paths);

// Shows or hides the platform's pointer over the window (when there is one).
void setPlatformCursorShown(bool shown);
