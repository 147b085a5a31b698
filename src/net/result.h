#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace kelvo {

/// Why an operation produced no value: a human-readable message, or the caller's own
/// cancellation (which is not a failure and is never shown).
struct Failure {
    QString message;
    bool cancelled = false;
    bool transport = false; ///< the server could not be reached or the connection broke

    static Failure cancellation() { return {QString(), true}; }
    static Failure transportFailure(QString message) { return {std::move(message), false, true}; }
};

/// Either the value of a finished operation or the Failure that ended it.
template <typename T = std::monostate>
class Result {
public:
    /// Success for Result<>; for any other T an empty result, which is a failure.
    Result()
    {
        if constexpr (std::is_same_v<T, std::monostate>)
            m_state = T{};
        else
            m_state = Failure{QStringLiteral("no result")};
    }
    Result(T value) : m_state(std::move(value)) {}
    Result(Failure failure) : m_state(std::move(failure)) {}

    static Result failure(QString message) { return Result(Failure{std::move(message)}); }
    static Result cancelled() { return Result(Failure::cancellation()); }

    [[nodiscard]] bool ok() const { return std::holds_alternative<T>(m_state); }
    [[nodiscard]] bool isCancelled() const { return !ok() && std::get<Failure>(m_state).cancelled; }
    [[nodiscard]] bool isTransportFailure() const { return !ok() && std::get<Failure>(m_state).transport; }
    /// The failure's message; empty on success and on cancellation.
    [[nodiscard]] QString message() const { return ok() ? QString() : std::get<Failure>(m_state).message; }
    [[nodiscard]] const Failure &error() const { return std::get<Failure>(m_state); }

    [[nodiscard]] const T &value() const & { return std::get<T>(m_state); }
    [[nodiscard]] T &value() & { return std::get<T>(m_state); }
    [[nodiscard]] T &&value() && { return std::get<T>(std::move(m_state)); }

private:
    std::variant<T, Failure> m_state;
};

} // namespace kelvo
