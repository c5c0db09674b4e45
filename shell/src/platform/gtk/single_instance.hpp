// One running copy per user profile, as GTK applications have: a second start shows the running
// copy's window and ends. UI thread.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/gobject_ptr.hpp"

namespace tolvane::platform::gtk {

// The session-bus name of the copy that uses this data folder: the identifier, then a part made
// from the folder, so that another profile (another data folder) is another copy.
std::string instance_name(const std::string& identifier, const std::filesystem::path& data_folder);

class single_instance {
public:
    // This copy is the one that runs: `show_window` is called whenever another start asks for it.
    // Without a session bus there is no other copy to find, and this one runs.
    static std::unique_ptr<single_instance> claim(const std::string& name, std::function<void()> show_window);

    ~single_instance();
    single_instance(const single_instance&) = delete;
    single_instance& operator=(const single_instance&) = delete;

    // Another copy ran and has shown its window; this one should end.
    [[nodiscard]] bool other_copy_shown() const { return m_other_copy_shown; }
    // Gives the name up, so that a copy started in this one's place is the one that runs. Any thread.
    void release() const;

private:
    single_instance() = default;
    static void on_activate(GApplication* app, gpointer self);

    std::string m_name;
    g_object_ptr<GApplication> m_app;
    std::function<void()> m_show_window;
    gulong m_activate_handler = 0;
    bool m_other_copy_shown = false;
};

}  // namespace tolvane::platform::gtk
