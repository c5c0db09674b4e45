/*
 * Answers the page's requests for an open or save dialog and permits what the user picked. A
 * handler turns the JSON options into dialog options, takes the single dialog slot, posts the
 * dialog to the UI thread and blocks until the answer arrives. Picked paths are granted before
 * they are returned, and a dismissed dialog gives null without granting anything. The open and
 * save handlers share one slot flag and one permission authority.
 */
#include "services/dialogs_service.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>

#include "app/app_context.hpp"
#include "services/path_text.hpp"
#include "services/shared_authority.hpp"

namespace tolvane::services {

namespace {

// Extensions end up in a file name the writer never typed: only plain names may come from the
// page ("*" stands for every file and is never added to a name).
bool is_plain_extension(const std::string& extension) {
    if (extension == "*") {
        return true;
    }
    if (extension.empty()) {
        return false;
    }
    // Spelled-out ASCII ranges keep the result independent of the locale. A dot or slash is
    // refused too, so "tar.gz" fails and an extension can never add a folder to the path.
    return std::all_of(extension.begin(), extension.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '+';
    });
}

// A missing or non-array list means no filters, and entries that are not objects are skipped. A
// bad extension is stricter: it fails the whole request.
result<std::vector<platform::file_filter>> filters_from(const nlohmann::json& options) {
    std::vector<platform::file_filter> filters;
    const auto list = options.find("filters");
    if (list == options.end() || !list->is_array()) {
        return filters;
    }
    for (const auto& item : *list) {
        if (!item.is_object()) {
            continue;
        }
        platform::file_filter filter;
        filter.name = item.value("name", "");
        if (const auto extensions = item.find("extensions"); extensions != item.end() && extensions->is_array()) {
            for (const auto& extension : *extensions) {
                if (!extension.is_string()) {
                    return fail("the dialog's filter extensions must be texts");
                }
                const auto& text = extension.get_ref<const std::string&>();
                if (!is_plain_extension(text)) {
                    return fail("the dialog's filter extension \"" + text +
                                "\" is not a plain name (letters, digits, '-', '_' or '+')");
                }
                filter.extensions.push_back(text);
            }
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

std::string text_or_empty(const nlohmann::json& options, const char* key) {
    const auto field = options.find(key);
    return field != options.end() && field->is_string() ? field->get<std::string>() : std::string();
}

bool flag(const nlohmann::json& options, const char* key, bool fallback) {
    const auto field = options.find(key);
    return field != options.end() && field->is_boolean() ? field->get<bool>() : fallback;
}

// Changes ASCII letters only, so the bytes of a UTF-8 name pass through untouched and the length
// stays the same.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// Returns a reference into the call or to the static empty object, so the result must not be used
// after the call is gone.
const nlohmann::json& options_of(const bridge::call& c) {
    static const nlohmann::json empty = nlohmann::json::object();
    if (!c.args.is_object()) {
        return empty;
    }
    const auto options = c.args.find("options");
    return options != c.args.end() && options->is_object() ? *options : empty;
}

// Every picked path joins the permitted paths, normalised as the file service will see it, and
// is remembered for the next start; when that fails, nothing is granted.
result<void> grant(const permission_authority& authority, const std::string& path) {
    // The grant must use the same normal form that a later check compares, or the picked file
    // would not be recognised.
    auto normal = normalize_path(path);
    if (!normal) {
        return fail(normal.message());
    }
    return authority.files().grant_file(normal.value());
}

// Names that are not UTF-8 reach the page in a form it can send back unchanged.
nlohmann::json paths_for_page(const std::vector<std::string>& paths) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& path : paths) {
        list.push_back(path_for_page(path));
    }
    return list;
}

}  // namespace

result<platform::open_dialog_options> open_options_from(const nlohmann::json& options) {
    platform::open_dialog_options out;
    if (!options.is_object()) {
        return out;
    }
    auto filters = filters_from(options);
    if (!filters) {
        return fail(filters.message());
    }
    out.title = text_or_empty(options, "title");
    out.filters = std::move(filters.value());
    out.default_path = text_or_empty(options, "defaultPath");
    out.multiple = flag(options, "multiple", false);
    out.directory = flag(options, "directory", false);
    out.can_create_directories = flag(options, "canCreateDirectories", true);
    return out;
}

result<platform::save_dialog_options> save_options_from(const nlohmann::json& options) {
    platform::save_dialog_options out;
    if (!options.is_object()) {
        return out;
    }
    auto filters = filters_from(options);
    if (!filters) {
        return fail(filters.message());
    }
    out.title = text_or_empty(options, "title");
    out.filters = std::move(filters.value());
    out.default_path = text_or_empty(options, "defaultPath");
    // the proposed name carries the extension, so the dialog's own overwrite question sees the real name
    std::error_code error;
    // A default path that names a folder only sets where the dialog starts and must not become
    // "folder.md". A trailing slash marks one without asking the disk; otherwise an existing
    // directory is looked up, with the error overload so that a failed lookup does not throw.
    if (!out.default_path.empty() && out.default_path.back() != '/' &&
        !std::filesystem::is_directory(out.default_path, error)) {
        out.default_path = with_first_filter_extension(out.default_path, out.filters);
    }
    return out;
}

// With "md" as the first extension, "/a/notes" becomes "/a/notes.md" and "/a/notes.txt" becomes
// "/a/notes.txt.md", while "/a/Notes.MD" stays because the comparison ignores ASCII case. Applying
// it twice changes nothing more.
std::string with_first_filter_extension(const std::string& path, const std::vector<platform::file_filter>& filters) {
    if (filters.empty() || filters.front().extensions.empty()) {
        return path;
    }
    const std::string& extension = filters.front().extensions.front();
    if (!is_plain_extension(extension) || extension == "*") {
        return path;
    }
    const std::string suffix = "." + lower(extension);
    // Only the last path component counts for the size test below: ".md" is no longer than its
    // suffix, so "/a/.md" is taken as a name without an extension and becomes "/a/.md.md".
    const std::size_t slash = path.find_last_of('/');
    const std::string name = lower(slash == std::string::npos ? path : path.substr(slash + 1));
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return path;
    }
    // The extension is added in the filter's own spelling; the lower-case copy serves the
    // comparison only.
    return path + "." + extension;
}

namespace {

// One file dialog at a time: a waiting dialog holds a worker, so more would starve every other call.
class dialog_slot {
public:
    // exchange sets the flag and returns its old value in one step, so of two workers arriving
    // together just one sees false and gets the slot.
    explicit dialog_slot(std::shared_ptr<std::atomic<bool>> open) : m_open(std::move(open)) {
        m_taken = !m_open->exchange(true);
    }
    // Only the holder clears the flag; otherwise a refused call would free the slot while the
    // other dialog is still open.
    ~dialog_slot() {
        if (m_taken) {
            m_open->store(false);
        }
    }
    dialog_slot(const dialog_slot&) = delete;
    dialog_slot& operator=(const dialog_slot&) = delete;
    [[nodiscard]] bool taken() const { return m_taken; }

private:
    std::shared_ptr<std::atomic<bool>> m_open;
    bool m_taken = false;
};

constexpr const char* k_dialog_busy = "another file dialog is already open: answer it first";

// Waits (on a worker) for an answer the UI thread gives.
template <typename T, typename Start>
T wait_for_ui(platform::ui_dispatcher& ui, Start start) {
    // The promise is shared because the answer may come long after the posted function has
    // returned; the callback's copy keeps it alive until then.
    auto answered = std::make_shared<std::promise<T>>();
    auto answer = answered->get_future();
    ui.post([start = std::move(start), answered] {
        start([answered](T value) { answered->set_value(std::move(value)); });
    });
    // Blocks without a time limit, so this must not run on the UI thread, which has to run the
    // posted function first. The callback may be called only once: a second set_value throws.
    return answer.get();
}

// Looks at the entry itself, so a symbolic link whose target is missing still counts as existing.
bool exists_without_following(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

}  // namespace

void register_dialog_operations(bridge::operation_registry& registry, std::shared_ptr<platform::dialogs> dialogs,
                                platform::ui_dispatcher& ui, std::shared_ptr<const permission_authority> authority) {
    // One flag for both operations: an open dialog also blocks a save dialog, and the reverse.
    auto open = std::make_shared<std::atomic<bool>>(false);
    registry.add(op_dialog_open,
                 [dialogs, &ui, authority, open](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
                     // Options are checked before the slot is taken, so a malformed request gets
                     // its own error even while another dialog is open.
                     auto options = open_options_from(options_of(c));
                     if (!options) {
                         return fail(options.message());
                     }
                     const dialog_slot slot(open);
                     if (!slot.taken()) {
                         return fail(k_dialog_busy);
                     }
                     // Capturing locals by reference works because this handler stays blocked here
                     // until the dialog has answered.
                     const auto paths = wait_for_ui<std::optional<std::vector<std::string>>>(
                         ui, [&dialogs, &options](auto done) { dialogs->pick_open(options.value(), std::move(done)); });
                     if (!paths) {
                         return bridge::answer(nlohmann::json(nullptr));
                     }
                     for (const auto& path : *paths) {
                         if (auto granted = grant(*authority, path); !granted) {
                             return fail(granted.message());
                         }
                     }
                     // The shape of the answer follows the request, not the number of picks: with
                     // "multiple" set, even one file comes back as a list.
                     if (options.value().multiple) {
                         return bridge::answer(paths_for_page(*paths));
                     }
                     return bridge::answer(nlohmann::json(path_for_page(paths->front())));
                 });

    registry.add(op_dialog_save,
                 [dialogs, &ui, authority, open](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
                     auto options = save_options_from(options_of(c));
                     if (!options) {
                         return fail(options.message());
                     }
                     const dialog_slot slot(open);
                     if (!slot.taken()) {
                         return fail(k_dialog_busy);
                     }
                     const auto path = wait_for_ui<std::optional<std::string>>(
                         ui, [&dialogs, &options](auto done) { dialogs->pick_save(options.value(), std::move(done)); });
                     if (!path) {
                         return bridge::answer(nlohmann::json(nullptr));
                     }
                     // Needed again although the proposed name already had the extension, since
                     // the user can type another name in the dialog.
                     const std::string completed = with_first_filter_extension(*path, options.value().filters);
                     // the dialog asked about the name as typed; the completed name is asked about here
                     if (completed != *path && exists_without_following(completed)) {
                         const bool replace = wait_for_ui<bool>(ui, [&dialogs, &completed](auto done) {
                             dialogs->confirm_replace(completed, std::move(done));
                         });
                         // Declining looks like a cancelled dialog to the page, and it comes
                         // before the grant, so the existing file does not become permitted.
                         if (!replace) {
                             return bridge::answer(nlohmann::json(nullptr));
                         }
                     }
                     // Grants the completed name, not the typed one: for "/d/a" with the filter
                     // "md", the page may write "/d/a.md" and gets that path back.
                     if (auto granted = grant(*authority, completed); !granted) {
                         return fail(granted.message());
                     }
                     return bridge::answer(nlohmann::json(path_for_page(completed)));
                 });
}

result<void> dialogs_service::initialise(service_context& ctx) {
    // The file service asks for its authority with the same identifier, which links the grants
    // made here to its path checks.
    register_dialog_operations(ctx.operations, platform::make_native_dialogs(), ctx.ui,
                               shared_permission_authority(ctx.context.config.identifier));
    return {};
}

}  // namespace tolvane::services
