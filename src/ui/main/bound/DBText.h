#pragma once

#include <QLabel>

// A read-only text that shows one field of the current record.
class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);
};
