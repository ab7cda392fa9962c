#pragma once

// How the tools' own Chinese texts are encoded for a stream. Files and pipes
// always get GBK; a UTF-8 terminal gets UTF-8 so the texts read correctly
// there. (A Windows console gets GBK too: its sink has the system turn them
// into the console's characters.)
enum class Encoding { Gbk, Utf8 };
