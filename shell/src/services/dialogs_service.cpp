#include "services/dialogs_service.hpp"

#include <algorithm>
#include <future>

#include "app/app_context.hpp"
#include "services/path_text.hpp"
#include "services/shared_authority.hpp"

namespace tolvane::services {

namespace {

std::vector<platform::file_filter> filters_from(const nlohmann::json& options) {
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
                if (extension.is_string() && !extension.get<std::string>().empty()) {
                    filter.extensions.push_back(extension.get<std::string>());
                }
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

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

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

platform::open_dialog_options open_options_from(const nlohmann::json& options) {
    platform::open_dialog_options out;
    if (!options.is_object()) {
        return out;
    }
    out.title = text_or_empty(options, "title");
    out.filters = filters_from(options);
    out.default_path = text_or_empty(options, "defaultPath");
    out.multiple = flag(options, "multiple", false);
    out.directory = flag(options, "directory", false);
    out.can_create_directories = flag(options, "canCreateDirectories", true);
    return out;
}

platform::save_dialog_options save_options_from(const nlohmann::json& options) {
    platform::save_dialog_options out;
    if (!options.is_object()) {
        return out;
    }
    out.title = text_or_empty(options, "title");
    out.filters = filters_from(options);
    out.default_path = text_or_empty(options, "defaultPath");
    return out;
}

std::string with_first_filter_extension(const std::string& path, const std::vector<platform::file_filter>& filters) {
    if (filters.empty() || filters.front().extensions.empty()) {
        return path;
    }
    const std::string& extension = filters.front().extensions.front();
    if (extension == "*" || extension.find_first_of("*?[") != std::string::npos) {
        return path;
    }
    const std::string suffix = "." + lower(extension);
    const std::size_t slash = path.find_last_of('/');
    const std::string name = lower(slash == std::string::npos ? path : path.substr(slash + 1));
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return path;
    }
    return path + "." + extension;
}

void register_dialog_operations(bridge::operation_registry& registry, std::shared_ptr<platform::dialogs> dialogs,
                                platform::ui_dispatcher& ui, std::shared_ptr<const permission_authority> authority) {
    registry.add(
        op_dialog_open, [dialogs, &ui, authority](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
            const auto options = open_options_from(options_of(c));
            std::promise<std::optional<std::vector<std::string>>> picked;
            auto answer = picked.get_future();
            ui.post([&] { dialogs->pick_open(options, [&](auto paths) { picked.set_value(std::move(paths)); }); });
            const auto paths = answer.get();
            if (!paths) {
                return bridge::answer(nlohmann::json(nullptr));
            }
            for (const auto& path : *paths) {
                if (auto granted = grant(*authority, path); !granted) {
                    return fail(granted.message());
                }
            }
            if (options.multiple) {
                return bridge::answer(paths_for_page(*paths));
            }
            return bridge::answer(nlohmann::json(path_for_page(paths->front())));
        });

    registry.add(
        op_dialog_save, [dialogs, &ui, authority](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
            const auto options = save_options_from(options_of(c));
            std::promise<std::optional<std::string>> chosen;
            auto answer = chosen.get_future();
            ui.post([&] { dialogs->pick_save(options, [&](auto path) { chosen.set_value(std::move(path)); }); });
            const auto path = answer.get();
            if (!path) {
                return bridge::answer(nlohmann::json(nullptr));
            }
            const std::string completed = with_first_filter_extension(*path, options.filters);
            if (auto granted = grant(*authority, completed); !granted) {
                return fail(granted.message());
            }
            return bridge::answer(nlohmann::json(path_for_page(completed)));
        });
}

result<void> dialogs_service::initialise(service_context& ctx) {
    register_dialog_operations(ctx.operations, platform::make_native_dialogs(), ctx.ui,
                               shared_permission_authority(ctx.context.config.identifier));
    return {};
}

}  // namespace tolvane::services
