// The shell's one value-or-error type lives with the services; the core uses the same one.
#pragma once

#include "services/result.hpp"
