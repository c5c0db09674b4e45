#pragma once
// Self-update: ask the endpoint for a newer version, download the package into a staging file,
// verify its minisign signature with the configured key, and only then hand it to the
// installer. Our Linux package is the signed executable itself. Runs on worker threads.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "services/http_fetch.hpp"
#include "services/result.hpp"
#include "services/update_manifest.hpp"

namespace tolvane::update {

struct updater_settings {
    std::string endpoint;
    std::string public_key_base64;  // Base64 of the two-line minisign public key
    std::string current_version;
    std::string platform = running_platform_key();
    std::filesystem::path staging_folder;  // the installed executable's folder, for an atomic swap
    fetch_limits limits;
    bool allow_loopback_http = false;  // test builds only: a stand-in endpoint on this machine
};

class installer {
public:
    virtual ~installer() = default;
    // Gets a verified package; normally does not return (the application restarts).
    virtual result<void> install(const std::filesystem::path& verified_package) = 0;
};

// "Started" {contentLength}, "Progress" {chunkLength}, "Finished", as the page's channel gets them.
using progress_sink = std::function<void(const nlohmann::json& message)>;

class updater {
public:
    updater(updater_settings settings, std::shared_ptr<installer> installer);

    // null when there is no newer version, else the update for the page with its handle "rid".
    result<nlohmann::json> check(const std::map<std::string, std::string>& request_headers);
    // Refuses a package whose signature does not bind the offered, newer version (a rollback).
    result<void> download_and_install(std::uint32_t rid, const progress_sink& progress);
    // Anywhere. Stops a running download of that update, which then fails and leaves nothing
    // behind. True when one was running.
    bool cancel(std::uint32_t rid);
    // Staged downloads of a process that ended mid-download; those still being written stay.
    void remove_abandoned_downloads() const;

private:
    updater_settings m_settings;
    std::shared_ptr<installer> m_installer;
    std::mutex m_mutex;
    std::map<std::uint32_t, update_offer> m_offers;
    std::map<std::uint32_t, std::shared_ptr<std::atomic<bool>>> m_running;
    std::uint32_t m_next_rid = 1;
};

}  // namespace tolvane::update
