#pragma once

#include "FakeDialogs.h"
#include "LoopbackHttp.h"
#include "ScratchFolder.h"
#include "store/MyDataModule.h"
#include "ui/main/Form1.h"

#include <memory>

// The data module and the main window as start-up makes them, on a register
// in a scratch folder, with the message boxes recorded; no message loop of its
// own. Members are destroyed in the program's exit order. The help page asks a
// loopback port where nothing listens, and so shows the bundled help.
struct ProgramUnderTest {
    OfflineHelp offlineHelp;
    ScratchFolder folder;
    FakeDialogs dialogs;
    std::unique_ptr<store::MyDataModule> dataModule;
    std::unique_ptr<Form1> window;

    ~ProgramUnderTest()
    {
        window.reset();
        dataModule.reset();
    }

    void createDataModule();
    void createWindow();
    // Both, on whatever register the folder holds.
    void start()
    {
        createDataModule();
        createWindow();
    }
    // Shows the window and waits until it is active, so that keys reach it.
    bool showActive();

    template <typename T>
    T *find(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
};
