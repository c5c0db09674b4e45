#pragma once
// Hands a URL to the system's default handler. Never runs a command line. Any thread.
#include <memory>
#include <string>

#include "services/result.hpp"

namespace tolvane::platform {

class url_opener {
public:
    virtual ~url_opener() = default;
    virtual result<void> open(const std::string& url) = 0;
};

std::unique_ptr<url_opener> make_default_url_opener();

}  // namespace tolvane::platform
