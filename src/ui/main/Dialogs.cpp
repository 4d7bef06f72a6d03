/*
 * Supplies the real Dialogs implementation: Qt message boxes, a QFileDialog and the desktop's URL
 * handler. It also chooses which implementation Dialogs::current() hands out. A replacement passed
 * to install() answers every call until nullptr is installed again; otherwise one function-local
 * MessageBoxes object, made on first use, answers. All three message boxes go through runBox,
 * which sets plain text and the default and escape buttons before running the box modally.
 */
#include "Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Messages are plain text: an error text that happens to look like HTML
// (a statement with "<", say) must be shown as it is.
int runBox(QMessageBox::Icon icon, const QString &caption, const QString &text, QMessageBox::StandardButtons buttons,
           QMessageBox::StandardButton defaultButton, QMessageBox::StandardButton escapeButton)
{
    QMessageBox box(icon, caption, text, buttons);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(escapeButton);
    return box.exec();
}

class MessageBoxes final : public Dialogs {
public:
    void error(const QString &caption, const QString &text) override
    {
        runBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
    }

    bool confirmWarning(const QString &text) override
    {
        // Esc and the close box count as Cancel, so only OK, clicked or taken by Enter as the
        // default, returns true.
        return runBox(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok | QMessageBox::Cancel,
                      QMessageBox::Ok, QMessageBox::Cancel)
               == QMessageBox::Ok;
    }

    void fatal(const QString &text) override
    {
        runBox(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok, QMessageBox::Ok,
               QMessageBox::Ok);
    }

    std::optional<QString> chooseFile(const FileRequest &request) override
    {
        QFileDialog dialog(request.parent);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Any name is accepted as typed: the commands report what they cannot open.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilter(request.nameFilters);
        dialog.setDefaultSuffix(request.defaultSuffix);
        if (!request.startName.isEmpty())
            dialog.selectFile(request.startName);
        // An accepted dialog that somehow selected nothing is treated like a cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    void openInBrowser(const QUrl &address) override
    {
        QDesktopServices::openUrl(address);
    }
};

// Only a pointer is kept; whoever installs an object must keep it alive until it is replaced or
// nullptr is installed.
Dialogs *installed = nullptr;

} // namespace

Dialogs &Dialogs::current()
{
    static MessageBoxes real;
    return installed ? *installed : real;
}

void Dialogs::install(Dialogs *dialogs)
{
    installed = dialogs;
}
