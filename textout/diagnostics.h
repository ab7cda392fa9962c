#pragma once

#include <string_view>

// One line on standard error that says why something failed, in the
// system's own words ("wav_x.h: File name too long"). It goes beside the
// tools' fixed console messages, which stay as they are, and is English
// whatever the locale.
void report_reason(std::string_view subject, std::string_view reason);
// The same with the reason the system gave for `error` (an errno value).
void report_system_reason(std::string_view subject, int error);
// The system's words for an errno value.
const char* system_reason(int error);
