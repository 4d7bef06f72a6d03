#pragma once

#include <QFont>

// The font of the program's windows: "MS Sans Serif" at a character height of
// 11 pixels. Where that face is missing (anywhere but Windows) Qt falls back to
// the system's sans serif, and to a CJK face for the Chinese captions.
QFont windowFont();
