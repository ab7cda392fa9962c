#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// Fills the buffer from the given offset of a file; returns the bytes read,
// fewer at the end of the file.
using ReadAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> buffer)>;
