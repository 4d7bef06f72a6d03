#pragma once

class QWidget;

namespace ui {

// Text-entry controls ask for the Chinese (Simplified) input method while
// they have the focus. On this platform the desktop's own input method
// (fcitx, ibus) serves every edit already, so there is nothing to switch.
inline void requestInputMethod(QWidget *) {}
inline void releaseInputMethod(QWidget *) {}

} // namespace ui
