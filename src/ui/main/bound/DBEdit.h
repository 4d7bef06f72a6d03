#pragma once

#include <QLineEdit>

// A single-line edit bound to one field of the shared record set.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
};
