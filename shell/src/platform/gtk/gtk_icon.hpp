// The window's default icon, decoded from the bundled PNG.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/app_context.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace tolvane::platform::gtk {

struct rgba_image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // four bytes a pixel, rows from the top, no padding
};

g_object_ptr<GdkPixbuf> decode_png(const unsigned char* data, std::size_t size);
std::optional<rgba_image> to_rgba(GdkPixbuf* pixbuf);

// The configured icon as RGBA pixels; absent when it does not decode.
std::optional<rgba_image> default_window_icon(const app_context& ctx);

}  // namespace tolvane::platform::gtk
