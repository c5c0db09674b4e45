#include "assets/content_policy.hpp"

#include <set>

namespace tolvane::assets {

std::string build_content_security_policy(const std::vector<std::string>& script_hashes) {
    // Firebase's Google sign-in loads its loader script from apis.google.com
    std::string scripts = "script-src 'self' https://apis.google.com";
    std::set<std::string> seen;
    for (const auto& h : script_hashes) {
        if (seen.insert(h).second) {
            scripts += ' ';
            scripts += h;
        }
    }
    return "default-src 'self'; " + scripts +
           "; object-src 'none'; base-uri 'self'"
           "; style-src 'self' 'unsafe-inline' https://fonts.googleapis.com"
           "; font-src 'self' data: https://fonts.gstatic.com"
           "; img-src * data: blob:; media-src * data: blob:"
           "; connect-src * data: blob: tolvane-ipc:"
           // the identity service's frames, also from its local emulator
           "; frame-src 'self' https: http://127.0.0.1:* http://localhost:*; worker-src 'self' blob:";
}

}  // namespace tolvane::assets
