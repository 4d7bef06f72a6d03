#pragma once

#include <QString>
#include <functional>
#include <optional>

class QApplication;
class Form1;
class AboutBox;
namespace store {
class MyDataModule;
}

// The application title: the caption of every general error box.
inline constexpr const char *kApplicationTitle = "通讯录管理";

// The steps of start-up, in their order.
enum class StartupStep {
    DataModuleCreated,
    MainWindowCreated,
    AboutBoxCreated,
    MainWindowShown,
};

// The three top-level objects, as far as they exist.
struct TopLevelObjects {
    store::MyDataModule *dataModule = nullptr;
    Form1 *mainWindow = nullptr;
    AboutBox *aboutBox = nullptr;
};

// For tests: watches start-up. An exception thrown from afterStep leaves
// start-up like any other failure there; after MainWindowShown a hook may
// queue work for the message loop.
struct StartupHooks {
    std::function<void(StartupStep, const TopLevelObjects &)> afterStep;
};

// The whole run: creates the data module, the main window and the About box in
// that order, shows the main window, runs the message loop and then destroys
// the three last-created first. Returns the exit code: 0 after a normal end,
// 1 after the fatal error box (an error that left start-up).
// `server` is the --server connection string, when one was given.
int runProgram(QApplication &app, const StartupHooks &hooks = {}, const std::optional<QString> &server = std::nullopt);
