#pragma once

#include "FileDialog.h"
#include "store/DataLink.h"

#include <QMainWindow>
#include <memory>

namespace Ui {
class Form1;
}
namespace store {
class MyDataModule;
}
class BackupImport;
class EditPage;
class QueryPage;
class HelpPage;
class PageSwitcher;
class PhotoBox;

// The main window: its stored layout (Form1.ui), the main menu, page
// switching and ending the program. The pages' own handlers live in their
// page classes; this class only puts them together.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // The frame rectangle the window first appears in.
    static constexpr QRect kDesignedFrame{421, 176, 727, 522};

    explicit Form1(store::MyDataModule &MyDataModule, QWidget *parent = nullptr);
    ~Form1() override;

    // Makes page `index` the shown page as a command does (the query grid's
    // double click uses it too). Returns false when the page did not change.
    bool showPage(int index);

    EditPage &editPage() const { return *editPage_; }
    QueryPage &queryPage() const { return *queryPage_; }
    PageSwitcher &pageSwitcher() const { return *pages_; }
    PhotoBox &photoBox() const { return *photoBox_; }
    HelpPage &helpPage() const { return *helpPage_; }

    // The link between the shared record set and every bound control.
    store::DataSource DataSource1{QStringLiteral("DataSource1")};

    // The two file choosers, shared by the photo and the backup commands.
    FileDialog OpenDialog1{FileDialog::Mode::Open};
    FileDialog SaveDialog1{FileDialog::Mode::Save, QStringLiteral("xml")};

public slots:
    void N13Click();
    void N11Click();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void setUpMenu();
    void fitFrameToDesign();

    std::unique_ptr<Ui::Form1> ui;
    store::MyDataModule &MyDataModule;
    // The page helpers watch the widgets and reach them through `ui`. Declared
    // after `ui`, they go before it, and before ~QWidget takes the widgets
    // down: a widget being destroyed never meets a helper that outlived it.
    std::unique_ptr<EditPage> editPage_;
    std::unique_ptr<QueryPage> queryPage_;
    std::unique_ptr<PageSwitcher> pages_;
    std::unique_ptr<PhotoBox> photoBox_;
    std::unique_ptr<HelpPage> helpPage_;
    std::unique_ptr<BackupImport> backupImport_;
    bool frameFitted_ = false;
};
