#include "DBGrid.h"

DBGrid::DBGrid(QWidget *parent) : QTableView(parent) {}
