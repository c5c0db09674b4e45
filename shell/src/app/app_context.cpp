/*
 * Assembles the application context in one pass: checked configuration first, then the asset
 * table, the policy derived from it, the icon and the permissions. The first failing step returns
 * its message, so a caller gets a complete context or none.
 */
#include "app/app_context.hpp"

#include "assets/content_policy.hpp"
#include "services/shell_wiring.hpp"

namespace tolvane {

namespace embedded {
extern const unsigned char window_icon_png[];
extern const std::size_t window_icon_png_size;
}  // namespace embedded

result<app_context> build_app_context_from(const raw_app_config& raw, const assets::asset_index& table) {
    auto config = load_app_config(raw);
    if (!config) {
        return fail(config.message());
    }
    app_context ctx{std::move(config.value()), assets::web_asset_table(table), {}, {}, nullptr, 0, nullptr};
    // Asset paths start with a slash and the configured address does not, so "index.html" is
    // looked up as "/index.html".
    if (ctx.assets.find("/" + ctx.config.window.url) == nullptr) {
        return fail("the start page \"" + ctx.config.window.url + "\" is not in the asset table");
    }
    // The hashes must be filled in before the policy that is built from them.
    ctx.script_hashes = ctx.assets.script_hashes();
    ctx.content_security_policy = assets::build_content_security_policy(ctx.script_hashes);
    ctx.window_icon_png = embedded::window_icon_png;
    ctx.window_icon_png_size = embedded::window_icon_png_size;
    ctx.permissions = compiled_permissions(ctx.config.identifier);
    return ctx;
}

result<app_context> build_app_context() { return build_app_context_from(compiled_config(), assets::web_assets); }

}  // namespace tolvane
