#include "Dialogs.h"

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
        return runBox(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok | QMessageBox::Cancel,
                      QMessageBox::Ok, QMessageBox::Cancel)
               == QMessageBox::Ok;
    }

    void fatal(const QString &text) override
    {
        runBox(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok, QMessageBox::Ok,
               QMessageBox::Ok);
    }
};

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
