#pragma once

#include <QTableView>

// The read-only grid over the shared record set.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
};
