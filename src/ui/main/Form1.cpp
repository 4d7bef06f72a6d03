#include "Form1.h"

#include "Artwork.h"
#include "BackupImport.h"
#include "EditPage.h"
#include "ErrorBox.h"
#include "HelpPage.h"
#include "Look.h"
#include "PageSwitcher.h"
#include "PhotoBox.h"
#include "QueryPage.h"
#include "Terminate.h"
#include "store/MyDataModule.h"
#include "ui_Form1.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QWindow>

namespace {

// Leaving a bound edit writes its text into its field; a text the field cannot
// take keeps the focus, and so the page, where it is.
void commitFocusedEdit(QWidget *focused)
{
    if (auto *edit = qobject_cast<DBEdit *>(focused))
        edit->commitText();
}

} // namespace

Form1::Form1(store::MyDataModule &MyDataModule, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::Form1>()), MyDataModule(MyDataModule)
{
    ui->setupUi(this);
    setFont(windowFont());
    // As in a dialog, Enter presses the focused button (Qt does this only
    // inside dialogs unless told).
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(true);
    move(kDesignedFrame.topLeft());
    resize(kDesignedFrame.size()); // the frame is added once the window system tells its size

    // The photo follows every data change, the one sent by linking the open
    // record set too, so the first member's photo shows at once.
    photoBox_ = std::make_unique<PhotoBox>(*ui, MyDataModule.ADOQuery1, OpenDialog1, SaveDialog1, this);
    DataSource1.onDataChange = [this](store::Field *field) { photoBox_->DataSource1DataChange(field); };
    guarded([&] { DataSource1.setDataSet(&MyDataModule.ADOQuery1); });
    editPage_ = std::make_unique<EditPage>(*ui, MyDataModule.ADOQuery1);
    queryPage_ = std::make_unique<QueryPage>(*ui, MyDataModule.ADOQuery1);
    pages_ = std::make_unique<PageSwitcher>(ui->PageControl1, ui->DBGrid1, commitFocusedEdit);
    editPage_->bind(DataSource1);
    queryPage_->bind(DataSource1, [this](int index) { return showPage(index); });
    helpPage_ = std::make_unique<HelpPage>(*this, *ui->WebBrowser1);
    connect(ui->BtnSendMail, &QPushButton::clicked, helpPage_.get(), &HelpPage::BtnSendMailClick);
    backupImport_ = std::make_unique<BackupImport>(MyDataModule.ADOQuery1, OpenDialog1, SaveDialog1, this);
    setUpMenu();

    FormCreate();
}

// The helpers go first (see the header), then `ui`, the data link (which lets
// go of the record set) and last the widgets.
Form1::~Form1()
{
    DataSource1.onDataChange = nullptr; // it calls the photo box
}

void Form1::setUpMenu()
{
    // ImageList1 index of each item's picture; 8 and 9 are not used.
    const ImageList ImageList1;
    const std::pair<QAction *, int> pictures[] = {
        {ui->N12, 0}, {ui->N13, 1}, {ui->N11, 2},  {ui->N6, 3},   {ui->N7, 4},
        {ui->N8, 5},  {ui->N9, 6},  {ui->N10, 7}, {ui->N15, 10}, {ui->N16, 11},
    };
    for (const auto &[item, index] : pictures)
        item->setIcon(ImageList1.icon(index));

    // A menu item that does what a button does runs the very same handler.
    connect(ui->N12, &QAction::triggered, editPage_.get(), &EditPage::BtnEditClick);
    connect(ui->N13, &QAction::triggered, this, &Form1::N13Click);
    connect(ui->N11, &QAction::triggered, this, &Form1::N11Click);
    connect(ui->N6, &QAction::triggered, editPage_.get(), &EditPage::BtnAddClick);
    connect(ui->N7, &QAction::triggered, editPage_.get(), &EditPage::BtnDeleteClick);
    connect(ui->N8, &QAction::triggered, editPage_.get(), &EditPage::BtnEditClick);
    connect(ui->N9, &QAction::triggered, editPage_.get(), &EditPage::BtnSaveClick);
    connect(ui->N10, &QAction::triggered, editPage_.get(), &EditPage::BtnAllClick);
    connect(ui->N15, &QAction::triggered, backupImport_.get(), &BackupImport::N15Click);
    connect(ui->N16, &QAction::triggered, backupImport_.get(), &BackupImport::N16Click);
}

// Fills the query field list and the total count. When the record set cannot
// be opened the error is shown and the list stays empty, the total "99999999".
void Form1::FormCreate()
{
    guarded([this] {
        queryPage_->FillQueryFieldList();
        ui->Label15->setText(QString::number(MyDataModule.ADOQuery1.recordCount()));
    });
}

bool Form1::showPage(int index)
{
    return pages_->showPage(index);
}

void Form1::N13Click()
{
    showPage(1);
}

void Form1::N11Click()
{
    terminateApplication();
}

// Closing the main window (close box, Alt+F4, the system menu) ends the
// program at once; nothing vetoes it.
void Form1::closeEvent(QCloseEvent *event)
{
    event->accept();
    terminateApplication();
}

bool Form1::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        fitFrameToDesign();
        break;
    default:
        break;
    }
    return handled;
}

// The designed rectangle is the outer one, frame included. The window system
// tells the frame's size only once the window is up (none at all without a
// window manager), so the client area is shrunk by it the first time it is known.
void Form1::fitFrameToDesign()
{
    if (frameFitted_ || !isVisible() || !windowHandle())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    frameFitted_ = true;
    resize(kDesignedFrame.size().shrunkBy(frame));
    move(kDesignedFrame.topLeft());
}
