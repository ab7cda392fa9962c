#pragma once

#include <functional>
#include <span>

// Receives each block of samples as it is ready.
using FloatBlockSink = std::function<void(std::span<const float>)>;
