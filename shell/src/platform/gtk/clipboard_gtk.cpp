// The CLIPBOARD selection through GTK. UI thread.
#include <gtk/gtk.h>

#include "platform/clipboard.hpp"

namespace tolvane::platform {

namespace {

class gtk_system_clipboard final : public clipboard {
public:
    result<void> write_text(const std::string& text) override {
        GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (board == nullptr) {
            return fail("the clipboard is not available");
        }
        gtk_clipboard_set_text(board, text.data(), static_cast<gint>(text.size()));
        // Hands the text to a clipboard manager, where one runs, so it outlives the window.
        gtk_clipboard_store(board);
        return {};
    }
};

}  // namespace

std::unique_ptr<clipboard> make_system_clipboard() {
    return std::make_unique<gtk_system_clipboard>();
}

}  // namespace tolvane::platform
