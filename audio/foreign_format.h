#pragma once

#include <cstdint>
#include <span>
#include <string>

// The sound format a file's first bytes show, by its signature, for a reader
// that refuses it: "FLAC", "Ogg Vorbis", "AIFF", "MP3", ...; "" when the
// bytes show no format known here. A few dozen bytes are enough.
std::string foreign_format_name(std::span<const std::uint8_t> head);
