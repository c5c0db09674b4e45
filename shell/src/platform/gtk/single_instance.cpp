/*
 * Claims a session-bus name through GApplication so that one copy runs per data folder. The claim
 * ends in one of three ways: this copy owns the name and keeps the application object, another
 * copy has answered a request to show its window, or this copy runs without the name. Only the
 * first outcome sets m_app, which release() and the destructor check before acting.
 */
#include "platform/gtk/single_instance.hpp"

#include <chrono>
#include <iostream>
#include <thread>

namespace tolvane::platform::gtk {

namespace {

constexpr int bus_timeout_ms = 5000;
// a running copy that is ending gives its name up a moment later
constexpr int claim_attempts = 5;
constexpr auto between_attempts = std::chrono::milliseconds(300);

// Follows GApplication's own mapping from id to object path, so the call reaches the object the
// other copy exports: "org.example.my-app" becomes "/org/example/my_app".
std::string object_path_of(const std::string& name) {
    std::string path = "/" + name;
    for (char& c : path) {
        if (c == '.') {
            c = '/';
        } else if (c == '-') {
            c = '_';
        }
    }
    return path;
}

// Asks the copy that owns the name to show its window; false when it did not answer.
bool ask_to_show(GDBusConnection* bus, const std::string& name) {
    // The no-auto-start flag keeps the bus from launching a service for a name whose owner has
    // just gone; that case counts as no answer.
    GError* raw_error = nullptr;
    const g_variant_ptr reply(g_dbus_connection_call_sync(
        bus, name.c_str(), object_path_of(name).c_str(), "org.freedesktop.Application", "Activate",
        g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)), nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, bus_timeout_ms, nullptr, &raw_error));
    const g_error_ptr error(raw_error);
    return reply != nullptr && !error;
}

}  // namespace

// Keeps 16 hex digits, 64 bits, of the folder path's SHA-256. The path is hashed as spelled, and
// the "profile_" prefix keeps this part from starting with a digit, which a bus name forbids.
std::string instance_name(const std::string& identifier, const std::filesystem::path& data_folder) {
    const g_char_ptr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, data_folder.c_str(), -1));
    return identifier + ".profile_" + std::string(digest.get()).substr(0, 16);
}

std::unique_ptr<single_instance> single_instance::claim(const std::string& name, std::function<void()> show_window) {
    std::unique_ptr<single_instance> self(new single_instance());
    self->m_name = name;
    self->m_show_window = std::move(show_window);
    if (g_application_id_is_valid(name.c_str()) == FALSE) {
        std::cerr << "[Instance] " << name << " is no application name; this copy runs on its own\n";
        return self;
    }
    for (int attempt = 0; attempt < claim_attempts; ++attempt) {
        // Each attempt needs a new object, because a registered GApplication does not register
        // again and would stay remote.
        g_object_ptr<GApplication> app(g_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS));
        // The handler holds a bare pointer to this object, so every path that does not keep the
        // application disconnects it.
        const gulong handler = g_signal_connect(app.get(), "activate", G_CALLBACK(&single_instance::on_activate),
                                                self.get());
        GError* raw_error = nullptr;
        const bool registered = g_application_register(app.get(), nullptr, &raw_error) != FALSE;
        const g_error_ptr error(raw_error);
        if (!registered) {
            std::cerr << "[Instance] no session bus to find another copy on (" << (error ? error->message : "")
                      << "); this copy runs on its own\n";
            g_signal_handler_disconnect(app.get(), handler);
            return self;
        }
        if (g_application_get_is_remote(app.get()) == FALSE) {
            self->m_app = std::move(app);
            self->m_activate_handler = handler;
            return self;
        }
        g_signal_handler_disconnect(app.get(), handler);
        if (ask_to_show(g_application_get_dbus_connection(app.get()), name)) {
            self->m_other_copy_shown = true;
            return self;
        }
        // Five unanswered attempts sleep 1.5 s in total, besides up to 5 s of waiting in each
        // call.
        std::this_thread::sleep_for(between_attempts);
    }
    std::cerr << "[Instance] the other copy does not answer; this copy runs as well\n";
    return self;
}

single_instance::~single_instance() {
    if (m_app && m_activate_handler != 0) {
        g_signal_handler_disconnect(m_app.get(), m_activate_handler);
    }
}

void single_instance::on_activate(GApplication* /*app*/, gpointer self_ptr) {
    auto* self = static_cast<single_instance*>(self_ptr);
    if (self->m_show_window) {
        self->m_show_window();
    }
}

void single_instance::release() const {
    if (!m_app) {
        return;
    }
    GDBusConnection* bus = g_application_get_dbus_connection(m_app.get());
    if (bus == nullptr) {
        return;
    }
    // Asks the bus directly, leaving m_app alive; the reply is ignored, and the caller may block
    // for up to 5 s.
    const g_variant_ptr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "ReleaseName",
                                                          g_variant_new("(s)", m_name.c_str()), nullptr,
                                                          G_DBUS_CALL_FLAGS_NONE, bus_timeout_ms, nullptr, nullptr));
}

}  // namespace tolvane::platform::gtk
