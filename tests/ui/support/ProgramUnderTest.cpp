/*
 * Builds the data module, then the window over it, and shows the window for keyboard-driven tests.
 */
#include "ProgramUnderTest.h"

#include "ui/main/ErrorBox.h"

#include <QApplication>
#include <QtTest>

void ProgramUnderTest::createDataModule()
{
    dataModule = std::make_unique<store::MyDataModule>([](const std::exception &e) { showError(e); });
}

void ProgramUnderTest::createWindow()
{
    window = std::make_unique<Form1>(*dataModule);
}

bool ProgramUnderTest::showActive()
{
    window->show();
    window->activateWindow();
    // False when the window did not become active within QTest's default wait.
    return QTest::qWaitForWindowActive(window.get());
}
