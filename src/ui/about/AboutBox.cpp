/*
 * Builds the About dialog from its designer form at a fixed 298 by 213 size, with the program
 * picture and an OK button that closes it through accept.
 */
#include "AboutBox.h"

#include "ui/main/Artwork.h"
#include "ui/main/Look.h"
#include "ui_AboutBox.h"

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::AboutBox>())
{
    ui->setupUi(this);
    setFont(windowFont());
    setFixedSize(298, 213);
    ui->ProgramIcon->setPixmap(aboutPicture());
    // The memo reads as part of the dialog: no border, the dialog's colour.
    QPalette memo = ui->Memo1->palette();
    // Giving the memo's Base the Window colour makes its text area blend into the dialog.
    memo.setColor(QPalette::Base, memo.color(QPalette::Window));
    ui->Memo1->setPalette(memo);
    connect(ui->OKButton, &QPushButton::clicked, this, &AboutBox::OKButtonClick);
}

AboutBox::~AboutBox() = default;

void AboutBox::OKButtonClick()
{
    accept();
}
