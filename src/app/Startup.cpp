#include "Startup.h"

#include "FatalError.h"
#include "store/MyDataModule.h"
#include "store/RegisterLocation.h"
#include "ui/about/AboutBox.h"
#include "ui/main/Artwork.h"
#include "ui/main/ErrorBox.h"
#include "ui/main/Form1.h"

#include <QApplication>
#include <memory>

int runProgram(QApplication &app, const StartupHooks &hooks, const std::optional<QString> &server)
{
    // The application name, not the display name: Qt would append a display
    // name to every window title.
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication::setStyle(QStringLiteral("Windows"));
    QApplication::setWindowIcon(mainIcon());

    TopLevelObjects objects;
    const auto reached = [&](StartupStep step) {
        if (hooks.afterStep)
            hooks.afterStep(step, objects);
    };

    // Declared in creation order, so that they also go last-created first.
    std::unique_ptr<store::MyDataModule> dataModule;
    std::unique_ptr<Form1> form;
    std::unique_ptr<AboutBox> aboutBox;
    try {
        // Failures to connect and to open are shown as they happen; start-up goes on.
        dataModule = std::make_unique<store::MyDataModule>([](const std::exception &e) { showError(e); },
                                                           store::registerProvider(server));
        objects.dataModule = dataModule.get();
        reached(StartupStep::DataModuleCreated);

        form = std::make_unique<Form1>(*dataModule);
        objects.mainWindow = form.get();
        reached(StartupStep::MainWindowCreated);

        aboutBox = std::make_unique<AboutBox>();
        objects.aboutBox = aboutBox.get();
        reached(StartupStep::AboutBoxCreated);

        form->show();
        reached(StartupStep::MainWindowShown);
    } catch (const std::exception &e) {
        showFatalError(e);
        return 1;
    } catch (...) {
        showFatalError();
        return 1;
    }

    const int exitCode = app.exec();

    // Exit sequence. Destroying the data module closes the record set without
    // posting: an unsaved edit is dropped.
    form->hide();
    aboutBox.reset();
    form.reset();
    dataModule.reset();
    return exitCode;
}
