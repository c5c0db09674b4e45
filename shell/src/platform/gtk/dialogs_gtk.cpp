// Open and save dialogs on GtkFileChooserNative. UI thread.
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/dialogs.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace tolvane::platform {

namespace {

// The window the dialog belongs to: the visible toplevel that has the focus, else any visible one.
GtkWindow* parent_window() {
    // GTK hands out a new list here but keeps the windows, so g_list_free below releases the links
    // and leaves the windows alone.
    GList* toplevels = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        // Hidden windows and popups such as menus or tooltips are skipped, as a dialog tied to one
        // would have no lasting window to sit on.
        if (!gtk_widget_get_visible(GTK_WIDGET(window)) || gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL) {
            continue;
        }
        // The first visible window is taken as a stand-by and an active one replaces it later in
        // the walk. With no window at all the result is null, and the dialog opens without a
        // parent.
        if (found == nullptr || gtk_window_is_active(window)) {
            found = window;
        }
    }
    g_list_free(toplevels);
    return found;
}

// Case-insensitive patterns, since GTK 3 patterns match case-sensitively.
std::string any_case_pattern(const std::string& extension) {
    // Letters become two-way sets and the rest is kept: "mp3" gives "*.[mM][pP]3".
    std::string pattern = "*.";
    for (const unsigned char c : extension) {
        // The ASCII test ignores the locale and is false for the bytes of a multi-byte UTF-8
        // character, so those are copied through unchanged.
        if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += static_cast<char>(g_ascii_tolower(c));
            pattern += static_cast<char>(g_ascii_toupper(c));
            pattern += ']';
        } else if (c == '[' || c == ']' || c == '*' || c == '?') {
            // Characters with a meaning in a glob are put in a set of their own, so "a*" gives
            // "*.[aA][*]" and matches a literal star.
            pattern += '[';
            pattern += static_cast<char>(c);
            pattern += ']';
        } else {
            pattern += static_cast<char>(c);
        }
    }
    return pattern;
}

// Each filter becomes one entry in the dialog's list, in the order given, and a file fits it when
// any one of its patterns matches.
void add_filters(GtkFileChooser* chooser, const std::vector<file_filter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();  // floating; the chooser takes it
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions) {
            // A lone "*" means every file and bypasses any_case_pattern, which would turn it into
            // a literal star after a dot. The temporary string lives until the call ends, long
            // enough for its c_str().
            gtk_file_filter_add_pattern(gtk_filter, extension == "*" ? "*" : any_case_pattern(extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
}

bool is_folder(const std::string& path) {
    return !path.empty() && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

// Where a save starts when the page names no folder: the folder last used, else the writer's
// documents folder, never the program's working folder.
std::string fallback_save_folder(const std::string& last_folder) {
    // The remembered folder is tested again at each save, since it may have been deleted or
    // unmounted since, and it is empty before the first one.
    if (is_folder(last_folder)) {
        return last_folder;
    }
    // Null when the user has no documents folder set up. The string belongs to GLib and must not
    // be freed.
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    return documents != nullptr && is_folder(documents) ? documents : g_get_home_dir();
}

// Splits the path into a starting folder and a suggested name. For a save, "/home/a/x.txt" opens
// "/home/a" with "x.txt" filled in, while plain "x.txt" opens the fallback folder with that name.
// For an open, a relative path that is not an existing folder sets nothing.
void apply_default_path(GtkFileChooser* chooser, const std::string& default_path, bool saving,
                        const std::string& last_folder) {
    // An existing folder is used whole. Without this early return a save into "/home/a" would
    // start in "/home" and suggest "a" as the file name.
    if (is_folder(default_path)) {
        gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
        return;
    }
    const bool has_folder = g_path_is_absolute(default_path.c_str());
    if (has_folder) {
        const gtk::g_char_ptr folder(g_path_get_dirname(default_path.c_str()));
        gtk_file_chooser_set_current_folder(chooser, folder.get());
    } else if (saving) {
        gtk_file_chooser_set_current_folder(chooser, fallback_save_folder(last_folder).c_str());
    }
    // GTK accepts a suggested name only in its save and create-folder modes, hence the check on
    // saving.
    if (saving && !default_path.empty()) {
        const gtk::g_char_ptr name(g_path_get_basename(default_path.c_str()));
        gtk_file_chooser_set_current_name(chooser, name.get());
    }
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = files; item != nullptr; item = item->next) {
        paths.emplace_back(static_cast<const char*>(item->data));
    }
    // Both the list and its strings belong to the caller; the paths were copied into the vector
    // above.
    g_slist_free_full(files, g_free);
    return paths;
}

// One running dialog; owns itself until its response arrives.
struct pending_dialog {
    // Holds the one reference from gtk_file_chooser_native_new, so deleting this struct releases
    // the dialog object.
    gtk::g_object_ptr<GtkFileChooserNative> native;
    gtk::signal_connection response;
    std::function<void(std::optional<std::vector<std::string>>)> done;

    static void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
        // Takes back the pointer that show() released into the signal's user data, so the struct
        // is deleted on whichever way out is taken.
        std::unique_ptr<pending_dialog> self(static_cast<pending_dialog*>(data));
        std::optional<std::vector<std::string>> answer;
        if (response == GTK_RESPONSE_ACCEPT) {
            auto paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
            // An accepted dialog without a usable path is reported like a cancelled one, so a
            // caller that gets a list can rely on a first element.
            if (!paths.empty()) {
                answer = std::move(paths);
            }
        }
        // Disconnected before the dialog is destroyed, so no second response can reach a struct
        // that is about to go.
        self->response.reset();
        gtk_native_dialog_destroy(dialog);
        // The callback is moved out and the struct deleted first, so the callback runs with this
        // dialog gone and may open another one.
        auto done = std::move(self->done);
        self.reset();
        done(std::move(answer));
    }

    // Takes the dialog's only reference.
    static void show(GtkFileChooserNative* native, std::function<void(std::optional<std::vector<std::string>>)> done) {
        auto* self = new pending_dialog{gtk::g_object_ptr<GtkFileChooserNative>(native), {}, std::move(done)};
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
        // The handler needs the struct's address, so the connection is filled in after
        // construction, and before the dialog is shown.
        self->response =
            gtk::signal_connection(native, g_signal_connect(native, "response", G_CALLBACK(on_response), self));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
    }
};

// The question before a file is replaced; owns itself until it is answered.
struct pending_question {
    GtkWidget* dialog = nullptr;
    gtk::signal_connection response;
    std::function<void(bool)> done;

    static void on_response(GtkDialog* dialog, gint response, gpointer data) {
        std::unique_ptr<pending_question> self(static_cast<pending_question*>(data));
        self->response.reset();
        // A GTK toplevel stays alive until it is destroyed explicitly; the struct holds only a
        // plain pointer to it.
        gtk_widget_destroy(GTK_WIDGET(dialog));
        auto done = std::move(self->done);
        self.reset();
        // Only the Replace button gives true. Cancel, Escape and closing the question all count as
        // no.
        done(response == GTK_RESPONSE_ACCEPT);
    }
};

class native_dialogs final : public dialogs {
public:
    void pick_open(const open_dialog_options& options,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override {
        const auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
        // The two null labels leave the button texts to GTK.
        GtkFileChooserNative* native = gtk_file_chooser_native_new(
            options.title.empty() ? (options.directory ? "Open Folder" : "Open File") : options.title.c_str(),
            parent_window(), action, nullptr, nullptr);
        auto* chooser = GTK_FILE_CHOOSER(native);
        gtk_file_chooser_set_select_multiple(chooser, options.multiple);
        gtk_file_chooser_set_create_folders(chooser, options.can_create_directories);
        // chosen_paths reads local file names, so places without one are kept out of the dialog.
        gtk_file_chooser_set_local_only(chooser, TRUE);
        add_filters(chooser, options.filters);
        apply_default_path(chooser, options.default_path, false, last_folder_);
        pending_dialog::show(native, std::move(done));
    }

    void pick_save(const save_dialog_options& options, std::function<void(std::optional<std::string>)> done) override {
        GtkFileChooserNative* native =
            gtk_file_chooser_native_new(options.title.empty() ? "Save File" : options.title.c_str(), parent_window(),
                                        GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        auto* chooser = GTK_FILE_CHOOSER(native);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_local_only(chooser, TRUE);
        add_filters(chooser, options.filters);
        apply_default_path(chooser, options.default_path, true, last_folder_);
        // The callback writes last_folder_ through this, so the object has to outlive the open
        // dialog. A cancelled save leaves the remembered folder as it was.
        pending_dialog::show(native, [this, done = std::move(done)](std::optional<std::vector<std::string>> paths) {
            if (!paths) {
                return done(std::nullopt);
            }
            const gtk::g_char_ptr folder(g_path_get_dirname(paths->front().c_str()));
            last_folder_ = folder.get();
            done(paths->front());
        });
    }

    void confirm_replace(const std::string& path, std::function<void(bool)> done) override {
        // File names need not be UTF-8 but GTK labels must be, so the display form is shown. For
        // "/home/a/notes/x.txt" the question names "x.txt" and the folder "notes".
        const gtk::g_char_ptr name(g_filename_display_basename(path.c_str()));
        const gtk::g_char_ptr folder_path(g_path_get_dirname(path.c_str()));
        const gtk::g_char_ptr folder(g_filename_display_basename(folder_path.get()));
        GtkWidget* dialog = gtk_message_dialog_new(
            parent_window(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
            GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
            "A file named \u201c%s\u201d already exists. Do you want to replace it?", name.get());
        gtk_message_dialog_format_secondary_text(
            GTK_MESSAGE_DIALOG(dialog),
            "The file already exists in \u201c%s\u201d. Replacing it will overwrite its contents.", folder.get());
        gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT,
                               nullptr);
        // Enter on the fresh question cancels, so a stray key press does not overwrite the file.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        gtk_window_set_title(GTK_WINDOW(dialog), "Replace File");
        auto* self = new pending_question{dialog, {}, std::move(done)};
        self->response = gtk::signal_connection(
            dialog, g_signal_connect(dialog, "response", G_CALLBACK(pending_question::on_response), self));
        gtk_widget_show(dialog);
    }

private:
    std::string last_folder_;  // of the last save the writer chose, for this run
};

}  // namespace

std::unique_ptr<dialogs> make_native_dialogs() {
    return std::make_unique<native_dialogs>();
}

}  // namespace tolvane::platform
