#pragma once
// The system clipboard. UI thread only.
#include <memory>
#include <string>

#include "services/result.hpp"

namespace tolvane::platform {

class clipboard {
public:
    virtual ~clipboard() = default;
    virtual result<void> write_text(const std::string& text) = 0;
};

std::unique_ptr<clipboard> make_system_clipboard();

}  // namespace tolvane::platform
