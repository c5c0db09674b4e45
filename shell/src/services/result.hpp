/*
 * Carries either a value or an error message out of a call. Both constructors are implicit, so a
 * function can return a plain value or fail(...) directly. Callers test the result before reading
 * it.
 */
#pragma once
// Value-or-error for service boundaries: nothing throws across the bridge.
#include <string>
#include <utility>
#include <variant>

namespace tolvane {

struct error {
    std::string message;
};

template <typename T>
class result {
public:
    result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    result(error e) : m_state(std::in_place_index<1>, std::move(e)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_state); }
    // On an error this throws std::bad_variant_access, as message() does on a success.
    const T& value() const { return std::get<0>(m_state); }
    const std::string& message() const { return std::get<1>(m_state).message; }

private:
    std::variant<T, error> m_state;
};

template <>
class result<void> {
public:
    result() = default;
    result(error e) : m_failed(true), m_error(std::move(e)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    // Unlike the general template, this gives an empty text on success.
    const std::string& message() const { return m_error.message; }

private:
    bool m_failed = false;
    error m_error;
};

inline error fail(std::string message) {
    return error{std::move(message)};
}

}  // namespace tolvane
