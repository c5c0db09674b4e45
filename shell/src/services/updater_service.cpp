/*
 * Connects the updater to the page and to the running executable. initialise() builds the updater
 * from the configuration, starts a clean-up of old staging files and registers the check, cancel
 * and download operations. Their handlers check the page's arguments, call the one shared updater
 * and turn its results into answers. When a package is verified, the updater calls
 * executable_installer, which swaps it over the executable and restarts the application.
 */
#include "services/updater_service.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "app/app_context.hpp"
#include "platform/process.hpp"
#include "services/process_service.hpp"

namespace tolvane::services {

result<void> executable_installer::install(const std::filesystem::path& verified_package) {
    const auto& target = platform::executable_path();
    // rename replaces the target in one step, so the path holds either the old program or the new
    // one, never a partial file. It works only within one filesystem, which is why initialise()
    // stages in the executable's own folder.
    if (::rename(verified_package.c_str(), target.c_str()) != 0) {
        return fail("cannot install the update over " + target.string() + ": " + std::strerror(errno));
    }
    // Syncing the folder makes the rename itself last through a power cut. It is best effort: the
    // swap is already done, so a failure here does not stop the restart.
    if (const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return restart_application();
}

// Each handler holds its own shared pointer, so the updater lives as long as any of them is
// registered.
void register_updater_operations(bridge::operation_registry& registry, std::shared_ptr<update::updater> updater) {
    registry.add(op_updater_check, [updater](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
        std::map<std::string, std::string> headers;
        if (c.args.is_object() && c.args.contains("headers") && c.args["headers"].is_object()) {
            for (const auto& [name, value] : c.args["headers"].items()) {
                // A header whose value is not a string is dropped without an error; with no
                // "headers" object the request goes out with none from the page.
                if (value.is_string()) {
                    headers[name] = value.get<std::string>();
                }
            }
        }
        auto checked = updater->check(headers);
        if (!checked) {
            return fail(checked.message());
        }
        return bridge::answer(std::move(checked.value()));
    });
    registry.add(op_updater_cancel, [updater](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
        // Negative numbers, fractions and strings are refused here, before the typed read.
        if (!c.args.is_object() || !c.args.contains("rid") || !c.args["rid"].is_number_unsigned()) {
            return fail("updater|cancel: missing the update handle \"rid\"");
        }
        return bridge::answer(nlohmann::json(updater->cancel(c.args["rid"].get<std::uint32_t>())));
    });
    registry.add(op_updater_download_and_install,
                 [updater](const bridge::call& c, bridge::responder& to_page) -> result<bridge::answer> {
                     if (!c.args.is_object() || !c.args.contains("rid") || !c.args["rid"].is_number_unsigned()) {
                         return fail("updater|download_and_install: missing the update handle \"rid\"");
                     }
                     const auto rid = c.args["rid"].get<std::uint32_t>();
                     // The event channel is optional: without it the download runs just the same
                     // and its progress messages are dropped.
                     std::optional<std::uint32_t> channel;
                     if (c.args.contains("onEvent") && c.args["onEvent"].is_number_unsigned()) {
                         channel = c.args["onEvent"].get<std::uint32_t>();
                     }
                     // Capturing by reference is fine because progress is only called while
                     // download_and_install runs.
                     auto done = updater->download_and_install(rid, [&](const nlohmann::json& message) {
                         if (channel) {
                             to_page.emit(*channel, message);
                         }
                     });
                     if (!done) {
                         return fail(done.message());
                     }
                     // Reached only if the installer returns successfully instead of the process
                     // being replaced by the restart.
                     return bridge::answer(nlohmann::json(nullptr));
                 });
}

// The platform and the fetch limits keep the defaults of updater_settings; the rest comes from the
// configuration and the executable's path.
result<void> updater_service::initialise(service_context& ctx) {
    const auto& config = ctx.context.config;
    update::updater_settings settings;
    settings.endpoint = config.updater.endpoint;
    settings.public_key_base64 = config.updater.public_key;
    settings.current_version = config.version;
    settings.staging_folder = platform::executable_path().parent_path();
#ifdef TOLVANE_WEBDRIVER
    settings.allow_loopback_http = true;  // test builds serve updates from a loopback stand-in
#endif
    // Shared because the detached clean-up thread and the handlers use it independently, and
    // either may outlast this call.
    auto updater = std::make_shared<update::updater>(settings, std::make_shared<executable_installer>());
    // disk work off the start-up path; a download in progress holds its lock and is never removed
    std::thread([updater] { updater->remove_abandoned_downloads(); }).detach();
    register_updater_operations(ctx.operations, updater);
    return {};
}

}  // namespace tolvane::services
