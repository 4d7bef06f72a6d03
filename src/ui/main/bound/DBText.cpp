/*
 * Shows one field of a data source as plain label text. bind makes a field link whose change
 * callback rewrites the label, attaches the link to the source, then runs the callback once so the
 * label is filled straight away.
 */
#include "DBText.h"

#include "ui/main/ErrorBox.h"

#include "store/DataLink.h"
#include "store/Field.h"

DBText::DBText(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // an "&" in the value is shown as it is
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

DBText::~DBText() = default;

void DBText::bind(store::DataSource *source, const QString &fieldName)
{
    // Calling bind again replaces the previous link.
    link_ = std::make_unique<store::FieldDataLink>(objectName(), fieldName);
    link_->onDataChange = [this] {
        const store::Field *field = link_->field();
        setText(field && link_->active() ? field->displayText() : QString());
    };
    guarded([&] { link_->setDataSource(source); });
    link_->onDataChange();
}
