#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

// How a function at the boundary of cli/, cheader/ or audio/ says it could
// not do its work: it returns a Result, the value or the reason. The reason
// is one line of plain English that the caller shows after "wavtoh: FILE: ",
// or words its own way.
//
// One convention rather than six: a Result cannot be ignored ([[nodiscard]])
// and cannot be read as a value when it is a failure, and the caller decides
// where the reason goes (standard error, a bank's list of sounds, a test's
// expectation). Exceptions stay inside the module that throws them (audio's
// SoundError) and are caught at its boundary. std::expected would do, but it
// is C++23, and GCC 12 has none in C++20.

// Why something could not be done.
struct Failure {
  std::string reason;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  // Implicit both: `return value;` and `return Failure{...};` read plainly.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  explicit operator bool() const { return state_.index() == 0; }

  // The value; only when there is one (std::bad_variant_access otherwise).
  T& operator*() & { return std::get<0>(state_); }
  const T& operator*() const& { return std::get<0>(state_); }
  T&& operator*() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }

  // The reason; only for a failure.
  const std::string& reason() const { return std::get<1>(state_).reason; }
  // The failure, to pass on as another Result's.
  Failure failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// Done, or why not.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  explicit operator bool() const { return !failure_; }
  const std::string& reason() const { return failure_.value().reason; }
  Failure failure() const { return failure_.value(); }

 private:
  std::optional<Failure> failure_;
};
