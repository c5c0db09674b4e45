/*
 * Turns PNG bytes into a GdkPixbuf and a pixbuf into tightly packed RGBA pixels;
 * default_window_icon chains the two for the configured icon. Bad or missing data gives an empty
 * result at either step, not an error.
 */
#include "platform/gtk/gtk_icon.hpp"

namespace tolvane::platform::gtk {

g_object_ptr<GdkPixbuf> decode_png(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size == 0) {
        return nullptr;
    }
    g_object_ptr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) {
        return nullptr;
    }
    const bool written = gdk_pixbuf_loader_write(loader.get(), data, size, nullptr) != FALSE;
    // closing is needed in every case; a truncated image fails here
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr) != FALSE;
    if (!written || !closed) {
        return nullptr;
    }
    // The loader owns the pixbuf it returns, so a reference of our own is taken before the loader
    // is released.
    return g_object_ref_ptr(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

std::optional<rgba_image> to_rgba(GdkPixbuf* pixbuf) {
    if (pixbuf == nullptr || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
        return std::nullopt;
    }
    rgba_image img;
    img.width = gdk_pixbuf_get_width(pixbuf);
    img.height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    img.rgba.reserve(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4);
    for (int y = 0; y < img.height; ++y) {
        // Rows may be padded, so they are stepped by the stride. With 3 channels, width 5 and
        // stride 16, pixel x=2 of row 1 starts at byte 16 + 6 = 22.
        const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < img.width; ++x) {
            const guchar* p = row + static_cast<std::ptrdiff_t>(x) * channels;
            // Pixels without an alpha channel are made fully opaque.
            img.rgba.insert(img.rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : guchar{255}});
        }
    }
    return img;
}

std::optional<rgba_image> default_window_icon(const app_context& ctx) {
    const auto pixbuf = decode_png(ctx.window_icon_png, ctx.window_icon_png_size);
    return pixbuf ? to_rgba(pixbuf.get()) : std::nullopt;
}

}  // namespace tolvane::platform::gtk
