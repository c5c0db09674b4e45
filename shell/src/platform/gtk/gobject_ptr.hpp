// RAII owners for GLib, GObject and WebKit handles. The only place that unrefs or frees them.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace tolvane::platform::gtk {

// Drops exactly one reference, so the pointer must be built from a reference the caller owns. For
// a borrowed object use g_object_ref_ptr, or the count falls one too low.
struct g_object_deleter {
    void operator()(gpointer p) const noexcept {
        if (p != nullptr) {
            g_object_unref(p);
        }
    }
};
template <typename T>
using g_object_ptr = std::unique_ptr<T, g_object_deleter>;

// Takes a new reference (for objects handed to us without one).
template <typename T>
g_object_ptr<T> g_object_ref_ptr(T* p) {
    return g_object_ptr<T>(p != nullptr ? static_cast<T*>(g_object_ref(p)) : nullptr);
}

struct g_free_deleter {
    void operator()(gpointer p) const noexcept { g_free(p); }
};
using g_char_ptr = std::unique_ptr<gchar, g_free_deleter>;

struct g_error_deleter {
    void operator()(GError* e) const noexcept {
        if (e != nullptr) {
            g_error_free(e);
        }
    }
};
using g_error_ptr = std::unique_ptr<GError, g_error_deleter>;

struct g_variant_deleter {
    void operator()(GVariant* v) const noexcept {
        if (v != nullptr) {
            g_variant_unref(v);
        }
    }
};
using g_variant_ptr = std::unique_ptr<GVariant, g_variant_deleter>;

struct g_bytes_deleter {
    void operator()(GBytes* b) const noexcept {
        if (b != nullptr) {
            g_bytes_unref(b);
        }
    }
};
using g_bytes_ptr = std::unique_ptr<GBytes, g_bytes_deleter>;

// A signal connection that is disconnected when the holder goes away.
class signal_connection {
public:
    signal_connection() = default;
    signal_connection(gpointer instance, gulong id) : m_instance(instance), m_id(id) {
        // GLib sets m_instance to null when the object goes away, so a later reset() does not
        // touch a dead object.
        g_object_add_weak_pointer(G_OBJECT(m_instance), &m_instance);
    }
    ~signal_connection() { reset(); }
    signal_connection(const signal_connection&) = delete;
    signal_connection& operator=(const signal_connection&) = delete;
    // The members start out empty through their initialisers, so the reset() inside the assignment
    // has nothing to disconnect.
    signal_connection(signal_connection&& o) noexcept { *this = std::move(o); }
    signal_connection& operator=(signal_connection&& o) noexcept {
        if (this != &o) {
            reset();
            if (o.m_instance != nullptr) {
                // GLib knows the weak pointer by the address of the field. It has to be withdrawn
                // from the old holder and registered for the new one, or GLib would later write
                // into the moved-from holder.
                g_object_remove_weak_pointer(G_OBJECT(o.m_instance), &o.m_instance);
                m_instance = o.m_instance;
                m_id = o.m_id;
                g_object_add_weak_pointer(G_OBJECT(m_instance), &m_instance);
                o.m_instance = nullptr;
                o.m_id = 0;
            }
        }
        return *this;
    }
    void reset() noexcept {
        if (m_instance != nullptr) {
            g_object_remove_weak_pointer(G_OBJECT(m_instance), &m_instance);
            // A destroyed object may have dropped its handlers already, and GLib warns when an
            // unknown id is disconnected. Calling reset() twice is harmless, since the fields are
            // cleared below.
            if (m_id != 0 && g_signal_handler_is_connected(m_instance, m_id) != FALSE) {
                g_signal_handler_disconnect(m_instance, m_id);
            }
        }
        m_instance = nullptr;
        m_id = 0;
    }

private:
    gpointer m_instance = nullptr;
    gulong m_id = 0;
};

}  // namespace tolvane::platform::gtk
