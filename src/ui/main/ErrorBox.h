#pragma once

#include <QString>
#include <exception>
#include <stdexcept>
#include <utility>

// The general error box: how an error of a command reaches the user. A command
// ends at the point of its error; the program goes on.

// The text shown for an error message: a full stop is added when the message
// is not empty and its last character sorts above "." (a letter, a digit, ":",
// "/" or any Chinese character), and not after ".", ")", "!", a blank, "-" or
// a line break.
QString errorBoxText(const QString &message);

// Shows `error` in the general error box, captioned with the application's
// title; the silent store::Abort shows nothing.
void showError(const std::exception &error);

// Runs `command`; an error it raises is shown in the general error box instead
// of crossing into Qt's event handling. Returns whether it ran to its end.
template <typename F>
bool guarded(F &&command)
{
    try {
        std::forward<F>(command)();
        return true;
    } catch (const std::exception &error) {
        showError(error);
    } catch (...) {
        // Nothing of ours throws anything else, but it must not reach Qt either.
        showError(std::runtime_error("Unknown exception"));
    }
    return false;
}
