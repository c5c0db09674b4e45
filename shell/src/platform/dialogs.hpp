#pragma once
// Native open and save dialogs and the question before a file is replaced. All run on the UI
// thread and answer through `done` on it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::platform {

struct file_filter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot; "*" means every file
};

struct open_dialog_options {
    std::string title;
    std::vector<file_filter> filters;
    std::string default_path;
    bool multiple = false;
    bool directory = false;
    bool can_create_directories = true;
};

struct save_dialog_options {
    std::string title;
    std::vector<file_filter> filters;
    // A bare name opens in the writer's documents folder; a path opens in its folder.
    std::string default_path;
};

class dialogs {
public:
    virtual ~dialogs() = default;
    // nullopt when the dialog was cancelled.
    virtual void pick_open(const open_dialog_options& options,
                           std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
    virtual void pick_save(const save_dialog_options& options,
                           std::function<void(std::optional<std::string>)> done) = 0;
    // Asks whether the existing file at `path` may be replaced; `done(true)` only on a clear yes.
    virtual void confirm_replace(const std::string& path, std::function<void(bool)> done) = 0;
};

// GTK's native file chooser (the desktop portal where one runs, else GTK's own dialog).
std::unique_ptr<dialogs> make_native_dialogs();

}  // namespace tolvane::platform
