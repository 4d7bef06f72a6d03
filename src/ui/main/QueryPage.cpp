#include "QueryPage.h"

#include "ErrorBox.h"
#include "Terminate.h"
#include "query/FieldQuery.h"
#include "store/MyDataModule.h"
#include "store/RecordSet.h"
#include "ui_Form1.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// Photos are pictures, not text to search in.
const QString kPhotoField = QStringLiteral("照片");
} // namespace

void replaceStatement(store::RecordSet &ADOQuery1, const QString &statement)
{
    ADOQuery1.close();
    ADOQuery1.clearSql();
    ADOQuery1.addSql(statement);
    ADOQuery1.open();
}

void ShowAllRecords(store::RecordSet &ADOQuery1)
{
    replaceStatement(ADOQuery1, QString::fromLatin1(store::kStartStatement));
}

namespace {

// Typing into the field list completes the typed prefix to the first entry
// that begins with it, ignoring case, and selects the completed rest; deleting
// completes nothing. Qt's own completer would keep the typed letters' case
// ("qQ" for "QQ").
class FieldNameCompleter : public QObject {
public:
    explicit FieldNameCompleter(QComboBox &list) : QObject(&list), list_(list)
    {
        list.setCompleter(nullptr);
        list.lineEdit()->installEventFilter(this);
        connect(list.lineEdit(), &QLineEdit::textEdited, this, &FieldNameCompleter::complete);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            deleting_ = key == Qt::Key_Backspace || key == Qt::Key_Delete;
        } else if (event->type() == QEvent::InputMethod) {
            deleting_ = false;
        }
        return false;
    }

private:
    void complete(const QString &text)
    {
        QLineEdit *box = list_.lineEdit();
        if (deleting_ || text.isEmpty() || box->cursorPosition() != text.size())
            return;
        for (int i = 0; i < list_.count(); ++i) {
            const QString entry = list_.itemText(i);
            if (entry.startsWith(text, Qt::CaseInsensitive)) {
                box->setText(entry);
                box->setSelection(int(entry.size()), int(text.size() - entry.size()));
                return;
            }
        }
    }

    QComboBox &list_;
    bool deleting_ = false;
};

} // namespace

QueryPage::QueryPage(Ui::Form1 &ui, store::RecordSet &ADOQuery1, QObject *parent)
    : QObject(parent), ui(ui), ADOQuery1(ADOQuery1)
{
    connect(this->ui.BtnQuit, &QPushButton::clicked, this, &QueryPage::BtnQuitClick);
    connect(this->ui.BtnQuery, &QPushButton::clicked, this, &QueryPage::BtnQueryClick);
    this->ui.EditFiledValue->installEventFilter(this);
    new FieldNameCompleter(*this->ui.CBBQueryField);
}

// The grid may outlive this page while the window goes down.
QueryPage::~QueryPage()
{
    ui.DBGrid1->onDblClick = nullptr;
}

void QueryPage::bind(store::DataSource &DataSource1, std::function<bool(int)> showPage)
{
    showPage_ = std::move(showPage);
    ui.DBGrid1->bind(&DataSource1);
    ui.DBGrid1->onDblClick = [this] { DBGrid1DblClick(); };
}

namespace {

// The names of the open record set's fields that can be searched: all but the photo.
QStringList queryableFields(const store::RecordSet &ADOQuery1)
{
    QStringList names;
    if (!ADOQuery1.isOpen())
        return names;
    for (int i = 0; i < ADOQuery1.fieldCount(); ++i) {
        const QString &name = ADOQuery1.field(i).name();
        if (name != kPhotoField)
            names << name;
    }
    return names;
}

} // namespace

void QueryPage::FillQueryFieldList()
{
    if (!ADOQuery1.isOpen())
        ADOQuery1.open();
    ui.CBBQueryField->clear();
    ui.CBBQueryField->addItems(queryableFields(ADOQuery1));
    ui.CBBQueryField->setCurrentIndex(ui.CBBQueryField->count() > 0 ? 0 : -1);
}

void QueryPage::RunFieldQuery()
{
    // The list is filled once, at start; the record set's columns count too,
    // so that a register that could not be read then can be searched later.
    QStringList known = queryableFields(ADOQuery1);
    for (int i = 0; i < ui.CBBQueryField->count(); ++i)
        known << ui.CBBQueryField->itemText(i);
    // Built (and checked) before anything is closed: a refused field changes nothing.
    const QString statement = ui::buildFieldQuery(ui.CBBQueryField->currentText(), ui.EditFiledValue->text(), known);
    replaceStatement(ADOQuery1, statement);
}

void QueryPage::BtnQueryClick()
{
    guarded([this] {
        RunFieldQuery();
        ui.Label17->setText(QString::number(ADOQuery1.recordCount()));
    });
}

void QueryPage::DBGrid1DblClick()
{
    if (showPage_)
        showPage_(0);
}

void QueryPage::BtnQuitClick()
{
    terminateApplication();
}

// Enter in the value box runs the query at once; the key then goes on to the
// box as usual.
bool QueryPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.EditFiledValue && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            ui.BtnQuery->click();
    }
    return QObject::eventFilter(watched, event);
}
